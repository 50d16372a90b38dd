#include "platform/win32/win32_platform.h"

#include <mmsystem.h>

#include <cstring>

#include "platform/win32/font_names.h"
#include "platform/win32/resource_ids.h"
#include "shell/reader_events.h"

namespace qm::win32 {

namespace {

// The modifier keys held now, as the core's kMod* bits.
uint32_t KeyModifiers() {
  constexpr SHORT kDown = static_cast<SHORT>(0x8000);
  uint32_t bits = 0;
  if (GetKeyState(VK_SHIFT) & kDown) bits |= qm::kModShift;
  if (GetKeyState(VK_CONTROL) & kDown) bits |= qm::kModControl;
  if (GetKeyState(VK_MENU) & kDown) bits |= qm::kModAlt;
  return bits;
}

}  // namespace

namespace {

constexpr DWORD kMainWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VSCROLL;
constexpr DWORD kEditStyle = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL;
constexpr DWORD kPageButtonStyle = WS_CHILD | BS_OWNERDRAW;
constexpr DWORD kCommandButtonStyle = WS_CHILD | BS_DEFPUSHBUTTON;
constexpr DWORD kCheckBoxStyle = WS_CHILD | BS_AUTOCHECKBOX;
constexpr DWORD kToolbarButtonStyle = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | BS_BITMAP;
constexpr UINT kSoundFlags = SND_RESOURCE | SND_ASYNC;
constexpr UINT kStopSoundFlags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
constexpr int kFontWeightBold = 700;
constexpr int kFontWeightLight = 300;
constexpr DWORD kProgressAccess = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kNoSharing = 0;
constexpr DWORD kFindReaderMs = 2000;  // how long a second reader looks for the first's window
constexpr DWORD kFindReaderPauseMs = 50;
// Text buttons are framed like a WS_BORDER window: a one-pixel frame around the client area.
constexpr int kPageButtonBorder = 1;

RECT ToRect(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

HANDLE ToHandle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::EditBox:
      return "edit";
    case ControlKind::PageButton:
    case ControlKind::PictureButton:
      return "page";
    case ControlKind::CommandButton:
      return "command";
    case ControlKind::CheckBox:
      return "check";
  }
  return "?";
}

}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance, int showCommand)
    : instance_(instance), showCommand_(showCommand) {
  measureDc_ = CreateCompatibleDC(nullptr);
}

Win32Platform::~Win32Platform() {
  if (measureDc_) DeleteDC(measureDc_);
  for (auto& [id, bitmap] : toolbarBitmaps_) DeleteObject(bitmap);
}

// ---- message loop and shut-down --------------------------------------------------------------

int Win32Platform::RunMessageLoop() {
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // Here no handler of any control is running, so the controls the core let go of can be
    // destroyed safely.
    if (deadControls_) DestroyDeadControls();
  }
  return static_cast<int>(msg.wParam);
}

int Win32Platform::ShutDownOnce(int quitCode) {
  if (shutDown_) return exitCode_;
  shutDown_ = true;
  exitCode_ = reader_->ShutDown(quitCode);
  log_.Line("saved exit=%d", exitCode_);
  return exitCode_;
}

// ---- window procedures -------------------------------------------------------------------------

LRESULT CALLBACK Win32Platform::MainWindowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* self = static_cast<Win32Platform*>(create->lpCreateParams);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!self || !self->reader_) return DefWindowProcA(window, message, wParam, lParam);
  return self->HandleMainMessage(window, message, wParam, lParam);
}

LRESULT Win32Platform::HandleMainMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      reader_->OnCreate();
      return 0;
    case WM_DESTROY:
      reader_->OnDestroy();
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      // A minimized window has no page: its 0 x 0 client would only disturb the layout,
      // and the restore brings the real size back.
      if (wParam == SIZE_MINIMIZED) return 0;
      sawSize_ = true;
      reader_->OnSize(LOWORD(lParam), HIWORD(lParam));
      LogToolbar();
      return 0;
    case WM_PAINT:
      OnPaintMessage(window);
      return 0;
    case WM_DRAWITEM:
      OnDrawItemMessage(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:  // with Alt held
      if (reader_->OnKeyDown(static_cast<int>(wParam), KeyModifiers())) return 0;
      break;
    case WM_COMMAND:
      OnCommandMessage(wParam, lParam);
      break;
    case WM_TIMER:
      reader_->OnTimer(static_cast<int>(wParam));
      break;
    case WM_VSCROLL: {
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(window, SB_VERT, &info);
      reader_->OnVScroll(LOWORD(wParam), info.nTrackPos);
      return 0;
    }
    case WM_WINDOWPOSCHANGED:
      LogTopmost();
      break;  // default processing turns it into WM_SIZE and WM_MOVE
    case WM_ENDSESSION:
      // The session ends after this message: the progress is written now.
      if (wParam) {
        log_.Line("endsession");
        ShutDownOnce(0);
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Win32Platform::OnPaintMessage(HWND window) {
  const bool rebuild = reader_->RebuildPending();
  const ReaderPosition before = reader_->Position();
  const int paragraph = before.currentParagraph;
  const int special = before.specialPage;

  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  HDC outerDc = drawDc_;
  drawDc_ = dc;
  HGDIOBJ originalFont = GetCurrentObject(dc, OBJ_FONT);
  ++paintDepth_;
  reader_->OnPaint();
  --paintDepth_;
  SelectObject(dc, originalFont);
  drawDc_ = outerDc;
  EndPaint(window, &paint);

  scrolledStrip_ = false;
  ++paintCount_;
  if (log_.enabled()) {
    log_.Line("paint seq=%d rebuild=%d paragraph=%d special=%d story=%d return=%d epoch_ms=%lld",
              paintCount_, rebuild ? 1 : 0, paragraph, special,
              reader_->Position().storyMode ? 1 : 0, reader_->Position().returnParagraph,
              static_cast<long long>(DebugLog::EpochMilliseconds()));
    if (paintDepth_ == 0) LogControls();
  }
  // The core asks for its extra repaint at the end of a paint; it runs now that this paint
  // has ended, as a complete second paint.
  if (paintDepth_ == 0 && repaintDeferred_) {
    repaintDeferred_ = false;
    RepaintNow();
  }
}

void Win32Platform::OnDrawItemMessage(const DRAWITEMSTRUCT& item) {
  const ControlSlot* slot = LiveSlotOf(item.hwndItem);
  if (!slot ||
      (slot->kind != ControlKind::PageButton && slot->kind != ControlKind::PictureButton)) {
    return;
  }
  HDC outerDc = drawDc_;
  drawDc_ = item.hDC;
  drawingItem_ = true;
  drawItemWindow_ = item.hwndItem;
  drewText_ = false;
  HGDIOBJ originalFont = GetCurrentObject(item.hDC, OBJ_FONT);

  // Text is drawn inside a frame, as in the client area of a bordered window; a picture
  // (DrawBitmap) covers the whole button and gets no frame.
  POINT origin;
  SetViewportOrgEx(item.hDC, kPageButtonBorder, kPageButtonBorder, &origin);
  const Rect inner{0, 0, item.rcItem.right - item.rcItem.left - 2 * kPageButtonBorder,
                   item.rcItem.bottom - item.rcItem.top - 2 * kPageButtonBorder};
  reader_->OnDrawItem(static_cast<int>(item.CtlID), inner);
  SetViewportOrgEx(item.hDC, origin.x, origin.y, nullptr);
  if (drewText_) {
    FrameRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOWFRAME));
  }

  SelectObject(item.hDC, originalFont);
  drawingItem_ = false;
  drawDc_ = outerDc;
}

void Win32Platform::OnCommandMessage(WPARAM wParam, LPARAM lParam) {
  HWND source = reinterpret_cast<HWND>(lParam);
  if (source) {
    const ControlSlot* slot = LiveSlotOf(source);
    const bool toolbar = IsToolbarButton(source);
    // A control the core has let go of sends nothing more to it.
    if (!slot && !toolbar) return;
    // A clicked button keeps the keyboard focus, which would swallow the scroll keys of the
    // main window: the focus goes back to the page (an edit box on the new page takes it
    // again when the page is painted).
    const WORD code = HIWORD(wParam);
    if (code == BN_CLICKED && (toolbar || slot->kind != ControlKind::EditBox)) {
      SetFocus(window_);
    }
  }
  reader_->OnCommand(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CALLBACK Win32Platform::EditBoxProc(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
  // The edit control's own procedure, kept in its user data when it was subclassed.
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
  auto* self =
      reinterpret_cast<Win32Platform*>(GetWindowLongPtrA(GetParent(window), GWLP_USERDATA));
  if (self && self->HandleEditKey(window, message, wParam)) return 0;
  return CallWindowProcA(previous, window, message, wParam, lParam);
}

bool Win32Platform::HandleEditKey(HWND window, UINT message, WPARAM wParam) {
  if (message == WM_KEYDOWN) {
    const ControlSlot* slot = LiveSlotOf(window);
    // When the core takes the key (submit, scroll), the submit may have rebuilt the page:
    // nothing of this edit box is touched afterwards.
    return slot && reader_->OnEditKey(slot->commandId, static_cast<int>(wParam), KeyModifiers());
  }
  if (message == WM_SYSKEYDOWN) {
    // Alt with a toolbar key reaches the reader from an edit box too; other Alt keys (the
    // menu's) go on as before.
    const ControlSlot* slot = LiveSlotOf(window);
    return slot && reader_->OnEditKey(slot->commandId, static_cast<int>(wParam), KeyModifiers());
  }
  // The characters of Return and Tab follow key-downs that the core took; the edit control
  // would only beep at them.
  return message == WM_CHAR && (wParam == '\r' || wParam == '\t');
}

// ---- message boxes -------------------------------------------------------------------------

void Win32Platform::ShowMessage(const char* text, const char* caption) {
  log_.Line("message text=\"%s\" caption=\"%s\"", text, caption ? caption : "");
  MessageBoxA(nullptr, text, caption, MB_OK);
}

bool Win32Platform::AskYesNo(const char* text, const char* caption) {
  log_.Line("question text=\"%s\" caption=\"%s\"", text, caption ? caption : "");
  return MessageBoxA(window_, text, caption, MB_YESNO) == IDYES;
}

// ---- main window -----------------------------------------------------------------------------

void Win32Platform::CreateMainWindow(const char* className, const char* caption, int x, int y,
                                     int width, int height) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(QM_ICON_ID));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = QM_MENU_NAME;
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);

  CreateWindowExA(0, className, caption, kMainWindowStyle, x, y, width, height, nullptr, nullptr,
                  instance_, this);
  if (!window_) return;
  // The core expects its size handling before the window is shown, whether or not this
  // system sends WM_SIZE during creation.
  if (!sawSize_) {
    RECT client;
    GetClientRect(window_, &client);
    sawSize_ = true;
    reader_->OnSize(client.right, client.bottom);
  }
  if (log_.enabled()) {
    RECT outer;
    GetWindowRect(window_, &outer);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    RECT client;
    GetClientRect(window_, &client);
    log_.Line("window screen=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld", outer.left, outer.top,
              outer.right, outer.bottom, origin.x, origin.y, origin.x + client.right,
              origin.y + client.bottom);
    RECT menu;
    if (GetMenuItemRect(window_, GetMenu(window_), 0, &menu)) {
      log_.Line("menu screen=%ld,%ld,%ld,%ld", menu.left, menu.top, menu.right, menu.bottom);
    }
  }
}

void Win32Platform::ShowMainWindow() {
  if (window_) ShowWindow(window_, showCommand_);
}

Rect Win32Platform::ClientRect() {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  return Rect{client.left, client.top, client.right, client.bottom};
}

void Win32Platform::RepaintNow() {
  if (!window_) return;
  // Inside a paint the request waits for the end of that paint (OnPaintMessage), so the
  // repaint never nests in an open BeginPaint.
  if (paintDepth_ > 0) {
    repaintDeferred_ = true;
    return;
  }
  // Right after a scroll only the uncovered strip is painted: the moved pixels stay as they
  // were drawn (a heading inverted before the scroll keeps its inversion).
  if (scrolledStrip_) {
    scrolledStrip_ = false;
    UpdateWindow(window_);
    return;
  }
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
}

void Win32Platform::PostClose() {
  if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
}

void Win32Platform::PostScrollRequest(int request) {
  if (window_) PostMessageA(window_, WM_VSCROLL, static_cast<WPARAM>(request), 0);
}

void Win32Platform::StartTimer(int milliseconds) {
  if (window_) SetTimer(window_, kOpeningTimerId, static_cast<UINT>(milliseconds), nullptr);
}

void Win32Platform::StopTimer() {
  if (window_) KillTimer(window_, kOpeningTimerId);
}

// ---- fonts and drawing -------------------------------------------------------------------------

void Win32Platform::LoadEmbeddedFonts() {
  fontsLoaded_ = true;
  struct Embedded {
    int resourceId;
    char* face;
  };
  const Embedded fonts[] = {{IDR_FONT_BOLD, boldFace_}, {IDR_FONT_LIGHT, lightFace_}};
  for (const Embedded& font : fonts) {
    HRSRC resource = FindResourceA(instance_, MAKEINTRESOURCEA(font.resourceId), RT_RCDATA);
    HGLOBAL loaded = resource ? LoadResource(instance_, resource) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    const DWORD size = resource ? SizeofResource(instance_, resource) : 0;
    if (!data || size == 0) continue;
    DWORD installed = 0;
    // The font stays private to this process and lives until it ends.
    if (!AddFontMemResourceEx(const_cast<void*>(data), size, nullptr, &installed)) continue;
    if (!FontFamilyName(static_cast<const uint8_t*>(data), size, font.face, LF_FACESIZE)) {
      font.face[0] = '\0';
    }
  }
}

void Win32Platform::CreatePageFonts(int logicalHeight) {
  if (!fontsLoaded_) LoadEmbeddedFonts();
  // The stock proportional font gives every attribute but weight, height and (when a font
  // is embedded) face.
  LOGFONTA font{};
  GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof font, &font);
  font.lfHeight = logicalHeight;
  font.lfWidth = 0;  // the stock font's own width would distort the larger page font
  font.lfWeight = kFontWeightBold;
  if (boldFace_[0]) std::memcpy(font.lfFaceName, boldFace_, LF_FACESIZE);
  boldFont_ = CreateFontIndirectA(&font);
  font.lfWeight = kFontWeightLight;
  if (lightFace_[0]) std::memcpy(font.lfFaceName, lightFace_, LF_FACESIZE);
  normalFont_ = CreateFontIndirectA(&font);

  if (log_.enabled()) {
    char bold[LF_FACESIZE] = {};
    char light[LF_FACESIZE] = {};
    HGDIOBJ previous = SelectObject(measureDc_, boldFont_);
    GetTextFaceA(measureDc_, LF_FACESIZE, bold);
    SelectObject(measureDc_, normalFont_);
    GetTextFaceA(measureDc_, LF_FACESIZE, light);
    SelectObject(measureDc_, previous);
    log_.Line("fonts height=%d bold=\"%s\" light=\"%s\" epoch_ms=%lld", logicalHeight, bold, light,
              static_cast<long long>(DebugLog::EpochMilliseconds()));
  }
}

void Win32Platform::DeletePageFonts() {
  // The fonts must not be selected anywhere when they are deleted.
  SelectObject(measureDc_, GetStockObject(SYSTEM_FONT));
  if (normalFont_) DeleteObject(normalFont_);
  if (boldFont_) DeleteObject(boldFont_);
  normalFont_ = nullptr;
  boldFont_ = nullptr;
}

int Win32Platform::PixelsPerInchY() {
  HDC dc = CreateCompatibleDC(nullptr);
  const int pixels = GetDeviceCaps(dc, LOGPIXELSY);
  DeleteDC(dc);
  return pixels;
}

FontMetrics Win32Platform::DefaultFontMetrics() {
  HDC dc = GetDC(window_);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  ReleaseDC(window_, dc);
  return FontMetrics{metrics.tmHeight, metrics.tmAveCharWidth};
}

Size Win32Platform::MeasureText(PageFont font, const char* text, int length) {
  if (HFONT page = FontOf(font)) SelectObject(measureDc_, page);
  SIZE extent{};
  GetTextExtentPoint32A(measureDc_, text, length, &extent);
  return Size{extent.cx, extent.cy};
}

// One GDI call gives the extent of every prefix, the same widths GetTextExtentPoint32A gives
// prefix by prefix.
LineFit Win32Platform::FitLine(PageFont font, const char* text, int length, bool complete,
                               int32_t maxExtent) {
  if (length > kFitExtents)
    return FitLineWordByWord(*this, font, text, length, complete, maxExtent);
  if (length <= 0 || maxExtent < 0) return LineFit{};
  if (HFONT page = FontOf(font)) SelectObject(measureDc_, page);
  INT fit = 0;
  SIZE extent{};
  if (!GetTextExtentExPointA(measureDc_, text, length, maxExtent, &fit, fitExtents_, &extent)) {
    return LineFit{};
  }
  int taken = fit < 0 ? 0 : (fit > length ? length : fit);
  if (taken < length || !complete) {
    while (taken > 0 && text[taken - 1] != ' ') --taken;
  }
  return LineFit{taken, taken > 0 ? fitExtents_[taken - 1] : 0, extent.cy};
}

void Win32Platform::DrawPageText(PageFont font, const char* text, int length, const Rect& rect,
                                 uint32_t flags) {
  if (!drawDc_) return;
  if (HFONT page = FontOf(font)) SelectObject(drawDc_, page);
  RECT target = ToRect(rect);
  DrawTextA(drawDc_, text, length, &target, flags);
  drewText_ = drawingItem_;
}

void Win32Platform::InvertRect(const Rect& rect) {
  if (!drawDc_) return;
  RECT target = ToRect(rect);
  ::InvertRect(drawDc_, &target);
}

bool Win32Platform::BitmapSize(uint16_t resourceId, Size* size) {
  HBITMAP bitmap = LoadBitmapA(instance_, MAKEINTRESOURCEA(resourceId));
  if (!bitmap) return false;
  BITMAP info{};
  const bool known = GetObjectA(bitmap, sizeof info, &info) != 0;
  DeleteObject(bitmap);
  if (known) *size = Size{info.bmWidth, info.bmHeight};
  return known;
}

void Win32Platform::DrawBitmap(uint16_t resourceId, int x, int y) {
  if (!drawDc_) return;
  HBITMAP bitmap = LoadBitmapA(instance_, MAKEINTRESOURCEA(resourceId));
  if (!bitmap) return;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  // A picture button shows its picture over the whole button, without the text frame.
  POINT origin{0, 0};
  const bool onButton = drawingItem_;
  if (onButton) SetViewportOrgEx(drawDc_, 0, 0, &origin);
  HDC memory = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(drawDc_, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  if (log_.enabled()) {
    POINT corner{x, y};
    ClientToScreen(onButton ? drawItemWindow_ : window_, &corner);
    log_.Line("bitmap id=%u screen=%ld,%ld,%ld,%ld", resourceId, corner.x, corner.y,
              corner.x + info.bmWidth, corner.y + info.bmHeight);
  }
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
  if (onButton) SetViewportOrgEx(drawDc_, origin.x, origin.y, nullptr);
}

// ---- page controls -----------------------------------------------------------------------------

Win32Platform::ControlSlot* Win32Platform::Slot(ControlHandle control) {
  if (control < 1 || control > static_cast<ControlHandle>(slots_.size())) return nullptr;
  ControlSlot& slot = slots_[static_cast<size_t>(control - 1)];
  return slot.window && !slot.dead ? &slot : nullptr;
}

Win32Platform::ControlSlot* Win32Platform::LiveSlotOf(HWND window) {
  for (ControlSlot& slot : slots_) {
    if (slot.window == window) return slot.dead ? nullptr : &slot;
  }
  return nullptr;
}

bool Win32Platform::IsToolbarButton(HWND window) const {
  for (HWND button : toolbar_) {
    if (button == window) return true;
  }
  return false;
}

ControlHandle Win32Platform::CreateControl(ControlKind kind, int commandId, const char* text,
                                           const Rect& rect, int maxChars) {
  const char* className = kind == ControlKind::EditBox ? "EDIT" : "button";
  DWORD style = kPageButtonStyle;
  switch (kind) {
    case ControlKind::EditBox:
      style = kEditStyle;
      break;
    case ControlKind::PageButton:
    case ControlKind::PictureButton:
      style = kPageButtonStyle;
      break;
    case ControlKind::CommandButton:
      style = kCommandButtonStyle;
      break;
    case ControlKind::CheckBox:
      style = kCheckBoxStyle;
      break;
  }
  // Created without WS_VISIBLE: the core shows a control only where the layout puts it.
  HWND control = CreateWindowExA(
      0, className, text ? text : "", style, rect.left, rect.top, rect.width(), rect.height(),
      window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(commandId)), instance_, nullptr);
  if (!control) return kNoControl;
  if (kind == ControlKind::EditBox) {
    SendMessageA(control, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    const LONG_PTR previous =
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditBoxProc));
    SetWindowLongPtrA(control, GWLP_USERDATA, previous);
  }

  ControlSlot slot;
  slot.window = control;
  slot.kind = kind;
  slot.commandId = commandId;
  if (freeSlots_.empty()) {
    slots_.push_back(slot);
    return static_cast<ControlHandle>(slots_.size());
  }
  const int index = freeSlots_.back();
  freeSlots_.pop_back();
  slots_[static_cast<size_t>(index)] = slot;
  return static_cast<ControlHandle>(index + 1);
}

void Win32Platform::DestroyControl(ControlHandle control) {
  ControlSlot* slot = Slot(control);
  if (!slot) return;
  // The window may be the one whose click or key is being handled: it is hidden and
  // forgotten now, and destroyed by the message loop once that handling has returned.
  slot->dead = true;
  deadControls_ = true;
  if (GetFocus() == slot->window) SetFocus(window_);
  ShowWindow(slot->window, SW_HIDE);
  if (slot->loggedVisible) log_.Line("control id=%d gone", slot->commandId);
}

void Win32Platform::DestroyDeadControls() {
  deadControls_ = false;
  for (size_t i = 0; i < slots_.size(); ++i) {
    ControlSlot& slot = slots_[i];
    if (!slot.window || !slot.dead) continue;
    DestroyWindow(slot.window);
    slot = ControlSlot{};
    freeSlots_.push_back(static_cast<int>(i));
  }
}

void Win32Platform::MoveControl(ControlHandle control, const Rect& rect) {
  if (ControlSlot* slot = Slot(control)) {
    MoveWindow(slot->window, rect.left, rect.top, rect.width(), rect.height(), FALSE);
  }
}

void Win32Platform::ShowControl(ControlHandle control, bool visible) {
  if (ControlSlot* slot = Slot(control)) ShowWindow(slot->window, visible ? SW_SHOW : SW_HIDE);
}

void Win32Platform::FocusControl(ControlHandle control) {
  if (ControlSlot* slot = Slot(control)) SetFocus(slot->window);
}

int Win32Platform::GetControlText(ControlHandle control, char* buffer, int capacity) {
  if (capacity <= 0) return 0;
  buffer[0] = '\0';
  ControlSlot* slot = Slot(control);
  if (!slot) return 0;
  return GetWindowTextA(slot->window, buffer, capacity);
}

bool Win32Platform::GetCheck(ControlHandle control) {
  ControlSlot* slot = Slot(control);
  return slot && SendMessageA(slot->window, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32Platform::SetCheck(ControlHandle control, bool checked) {
  if (ControlSlot* slot = Slot(control)) {
    SendMessageA(slot->window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
}

uint32_t Win32Platform::LastErrorCode() { return GetLastError(); }

// ---- toolbar -----------------------------------------------------------------------------------

HBITMAP Win32Platform::ToolbarBitmap(uint16_t resourceId) {
  auto found = toolbarBitmaps_.find(resourceId);
  if (found != toolbarBitmaps_.end()) return found->second;
  HBITMAP bitmap = LoadBitmapA(instance_, MAKEINTRESOURCEA(resourceId));
  toolbarBitmaps_[resourceId] = bitmap;
  return bitmap;
}

void Win32Platform::CreateToolbarButton(int position, int commandId, const char* text,
                                        uint16_t bitmapId, const Rect& rect) {
  if (position < 0 || position >= kToolbarButtons) return;
  HWND button = CreateWindowExA(
      0, "button", text, kToolbarButtonStyle, rect.left, rect.top, rect.width(), rect.height(),
      window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(commandId)), instance_, nullptr);
  toolbar_[position] = button;
  toolbarIds_[position] = commandId;
  if (button) {
    SendMessageA(button, BM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(ToolbarBitmap(bitmapId)));
  }
}

void Win32Platform::MoveToolbarButton(int position, const Rect& rect) {
  if (position < 0 || position >= kToolbarButtons || !toolbar_[position]) return;
  MoveWindow(toolbar_[position], rect.left, rect.top, rect.width(), rect.height(), TRUE);
}

void Win32Platform::SetToolbarButton(int position, uint16_t bitmapId, bool enabled) {
  if (position < 0 || position >= kToolbarButtons || !toolbar_[position]) return;
  SendMessageA(toolbar_[position], BM_SETIMAGE, IMAGE_BITMAP,
               reinterpret_cast<LPARAM>(ToolbarBitmap(bitmapId)));
  EnableWindow(toolbar_[position], enabled ? TRUE : FALSE);
  log_.Line("toolbar id=%d enabled=%d", toolbarIds_[position], enabled ? 1 : 0);
}

// ---- scrolling ---------------------------------------------------------------------------------

void Win32Platform::SetScrollBar(const ScrollBarState& state) {
  if (!window_) return;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = state.max;
  info.nPage = static_cast<UINT>(state.page > 0 ? state.page : 0);
  info.nPos = state.pos;
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  log_.Line("scroll max=%d page=%d pos=%d", state.max, state.page, state.pos);
}

void Win32Platform::ScrollPageArea(const Rect& pageRect, int dy) {
  if (!window_) return;
  RECT area = ToRect(pageRect);
  ScrollWindowEx(window_, 0, dy, &area, &area, nullptr, nullptr,
                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
  scrolledStrip_ = true;  // the core's RepaintNow that follows paints the strip alone
}

// ---- sound -------------------------------------------------------------------------------------

void Win32Platform::PlayWave(const char* name) {
  log_.Line("sound name=%s", name);
  PlaySoundA(name, instance_, kSoundFlags);
}

void Win32Platform::StopSound() {
  log_.Line("sound stop");
  PlaySoundA(nullptr, nullptr, kStopSoundFlags);
}

// ---- system ------------------------------------------------------------------------------------

int Win32Platform::ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

void Win32Platform::OsVersion(int* major, int* minor) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  *major = static_cast<int>(version.dwMajorVersion);
  *minor = static_cast<int>(version.dwMinorVersion);
}

uint32_t Win32Platform::TickCount() { return GetTickCount(); }

// ---- progress file -----------------------------------------------------------------------------

FileHandle Win32Platform::LockProgress(const char* lockName) {
  // Share mode 0 keeps every other reader from opening the lock file while this one runs;
  // the system closes the handle when the process ends, however it ends.
  HANDLE lock = CreateFileA(lockName, kProgressAccess, kNoSharing, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (lock == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    lockHeldElsewhere_ = error == ERROR_SHARING_VIOLATION;
    log_.Line("progress lock failed error=%lu", error);
    return kNoFile;
  }
  return reinterpret_cast<FileHandle>(lock);
}

void Win32Platform::UnlockProgress(FileHandle lock) {
  if (lock != kNoFile) CloseHandle(ToHandle(lock));
}

int Win32Platform::ReadProgress(const char* name, void* buffer, int size) {
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    log_.Line("progress read failed error=%lu", error);
    return error == ERROR_FILE_NOT_FOUND ? kFileAbsent : kFileUnreadable;
  }
  auto* bytes = static_cast<char*>(buffer);
  int total = 0;
  while (total < size) {
    DWORD got = 0;
    if (!::ReadFile(file, bytes + total, static_cast<DWORD>(size - total), &got, nullptr)) {
      total = kFileUnreadable;
      break;
    }
    if (got == 0) break;
    total += static_cast<int>(got);
  }
  CloseHandle(file);
  return total;
}

namespace {

bool WriteAll(HANDLE file, const void* data, int size) {
  DWORD written = 0;
  return ::WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
         written == static_cast<DWORD>(size);
}

// An older, longer file keeps what lies past the record.
bool CopyTail(const char* name, int from, HANDLE out) {
  HANDLE in = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE) return true;  // no old file: nothing follows the record
  bool ok = SetFilePointer(in, from, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  char buffer[4096];
  while (ok) {
    DWORD got = 0;
    ok = ::ReadFile(in, buffer, sizeof buffer, &got, nullptr) != 0;
    if (!ok || got == 0) break;
    ok = WriteAll(out, buffer, static_cast<int>(got));
  }
  CloseHandle(in);
  return ok;
}

}  // namespace

bool Win32Platform::ReplaceProgress(const char* name, const char* tempName, const void* data,
                                    int size) {
  HANDLE out = CreateFileA(tempName, GENERIC_WRITE, kNoSharing, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    log_.Line("progress save failed step=create error=%lu", GetLastError());
    return false;
  }
  bool ok = WriteAll(out, data, size) && CopyTail(name, size, out);
  ok = ok && FlushFileBuffers(out) != 0;
  ok = CloseHandle(out) != 0 && ok;
  // The move replaces the old file in one step and returns once it is on disk.
  ok = ok && MoveFileExA(tempName, name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    log_.Line("progress save failed error=%lu", GetLastError());
    DeleteFileA(tempName);
  }
  return ok;
}

bool Win32Platform::BringRunningReaderForward(const char* className) {
  // A reader that holds the lock may not have made its window yet (they were started
  // together): it is looked for a little while.
  HWND running = FindWindowA(className, nullptr);
  const DWORD start = GetTickCount();
  while (!running && lockHeldElsewhere_ && GetTickCount() - start < kFindReaderMs) {
    Sleep(kFindReaderPauseMs);
    running = FindWindowA(className, nullptr);
  }
  log_.Line("running reader %s", running ? "found" : "not found");
  if (!running) return false;
  SetActiveWindow(running);
  InvalidateRect(running, nullptr, TRUE);
  UpdateWindow(running);
  SetWindowPos(running, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  return true;
}

// ---- debug log
// -----------------------------------------------------------------------------------

void Win32Platform::LogControls() {
  for (ControlSlot& slot : slots_) {
    if (!slot.window || slot.dead) continue;
    const bool visible = IsWindowVisible(slot.window) != 0;
    RECT screen{};
    GetWindowRect(slot.window, &screen);
    if (visible == slot.loggedVisible && (!visible || EqualRect(&screen, &slot.loggedRect))) {
      continue;
    }
    slot.loggedVisible = visible;
    slot.loggedRect = screen;
    // The label of a text button, from the core's record of it, helps a script pick a choice.
    const char* label = "";
    const int index = slot.commandId - kPageButtonIdBase;
    if (slot.kind == ControlKind::PageButton && index >= 0 && index < reader_->ControlCount()) {
      label = reader_->Control(index).caption;
    }
    log_.Line("control id=%d kind=%s visible=%d screen=%ld,%ld,%ld,%ld text=\"%s\"", slot.commandId,
              KindName(slot.kind), visible ? 1 : 0, screen.left, screen.top, screen.right,
              screen.bottom, label);
  }
}

void Win32Platform::LogTopmost() {
  if (!log_.enabled()) return;
  const bool topmost = (GetWindowLongA(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  if (topmost != loggedTopmost_) log_.Line("window topmost=%d", topmost ? 1 : 0);
  loggedTopmost_ = topmost;
}

void Win32Platform::LogToolbar() {
  if (!log_.enabled()) return;
  for (int position = 0; position < kToolbarButtons; ++position) {
    if (!toolbar_[position]) continue;
    RECT screen{};
    GetWindowRect(toolbar_[position], &screen);
    log_.Line("toolbar id=%d screen=%ld,%ld,%ld,%ld", toolbarIds_[position], screen.left,
              screen.top, screen.right, screen.bottom);
  }
}

}  // namespace qm::win32
