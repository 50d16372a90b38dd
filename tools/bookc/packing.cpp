/*
 * Turns a book's source paragraphs and lists into the compact tables the reader works from, and
 * can turn a packed paragraph back into text. A chunk stores each distinct word once in a pool,
 * and a paragraph becomes a range of offsets into that pool. Build packs the text first and
 * converts the tables second, because the converted chunks point into the packed pools. All of it
 * lives in one heap-allocated Storage, which the finished book only refers to.
 */
#include "tools/bookc/packing.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "tools/bookc/words.h"

namespace bookc {
namespace {

constexpr int16_t kNoChunk = -1;

// One chunk being filled, with the dictionary of the words it already holds.
class ChunkBuilder {
 public:
  explicit ChunkBuilder(int poolLimit) : poolLimit_(poolLimit) {}

  // Adds the words if every new one starts below the pool limit; otherwise adds nothing.
  bool TryAdd(const std::vector<std::string_view>& words) {
    // The first pass only measures, so a refusal leaves the chunk as it was and the caller can
    // offer the same words to another one. `fresh` keeps a new word that occurs twice in the
    // paragraph from being counted twice.
    std::unordered_map<std::string_view, size_t> fresh;
    size_t next = chunk_.pool.size();
    for (std::string_view word : words) {
      if (dictionary_.count(word) != 0 || fresh.count(word) != 0) continue;
      // The limit applies to where a word starts, not where it ends: with a limit of 10 and 9
      // bytes in the pool, a new five-letter word is accepted at offset 9 and the pool grows to 15
      // bytes. After that only words already in the dictionary fit.
      if (next >= static_cast<size_t>(poolLimit_)) return false;
      fresh.emplace(word, next);
      next += word.size() + 1;
    }
    for (std::string_view word : words) {
      auto it = dictionary_.find(word);
      if (it == dictionary_.end()) {
        const auto offset = static_cast<uint16_t>(chunk_.pool.size());
        chunk_.pool.append(word);
        chunk_.pool.push_back('\0');
        // The key must outlive the paragraph text it came from, and the pool reallocates.
        it = dictionary_.emplace(Own(word), offset).first;
      }
      chunk_.offsets.push_back(it->second);
    }
    return true;
  }

  int WordCount() const { return static_cast<int>(chunk_.offsets.size()); }
  PackedChunk& chunk() { return chunk_; }

 private:
  std::string_view Own(std::string_view word) {
    keys_.emplace_back(word);
    return keys_.back();
  }

  int poolLimit_;
  PackedChunk chunk_;
  std::deque<std::string> keys_;
  std::unordered_map<std::string_view, uint16_t> dictionary_;
};

}  // namespace

// Words are offered only to the last builder and earlier chunks are not revisited, so each chunk
// covers a run of paragraphs in book order. The first text that does not fit reports one error and
// ends the packing, but later paragraphs still get a row, which keeps rows aligned with
// paragraphs.
bool PackText(const BookSource& book, const PackLimits& limits, PackedText* packed,
              std::vector<Diagnostic>* diagnostics) {
  DiagnosticSink sink(diagnostics);
  *packed = PackedText();
  std::vector<ChunkBuilder> builders;
  const auto open_chunk = [&](int paragraph) {
    builders.emplace_back(limits.poolLimit);
    builders.back().chunk().firstParagraph = paragraph;
  };
  bool ok = true;
  for (const ParagraphSource& p : book.paragraphs) {
    qm::ParagraphEntry entry{kNoChunk, 0, 0};
    if (p.state != ParagraphSource::State::Absent && ok) {
      if (builders.empty()) open_chunk(p.number);
      const std::vector<std::string_view> words = SplitWords(p.text);
      if (!builders.back().TryAdd(words)) {
        if (static_cast<int>(builders.size()) >= limits.maxChunks) {
          sink.Error(p.at.file, p.at.line,
                     "too much text: paragraph " + std::to_string(p.number) +
                         " does not fit into " + std::to_string(limits.maxChunks) + " word chunks");
          ok = false;
        } else {
          open_chunk(p.number);
          if (!builders.back().TryAdd(words)) {
            sink.Error(p.at.file, p.at.line,
                       "paragraph " + std::to_string(p.number) +
                           " alone has more distinct words than one chunk's pool holds");
            ok = false;
          }
        }
      }
      if (ok) {
        ChunkBuilder& current = builders.back();
        entry.chunk = static_cast<int16_t>(builders.size() - 1);
        // The words were just appended, so they are the tail of the chunk: with 120 words before
        // and 30 added, endWord is 150 and firstWord 120. Repeated words count each time, as there
        // is one offset per occurrence.
        entry.endWord = current.WordCount();
        entry.firstWord = entry.endWord - static_cast<int32_t>(words.size());
        current.chunk().lastParagraph = p.number;
      }
    }
    packed->paragraphs.push_back(entry);
  }
  for (ChunkBuilder& builder : builders) packed->chunks.push_back(std::move(builder.chunk()));
  return ok;
}

struct CompiledBook::Storage {
  PackedText packed;
  std::deque<std::string> strings;  // a deque never moves its elements
  std::vector<qm::WordChunk> chunks;
  std::vector<qm::PictureEntry> pictures;
  std::vector<const char*> sounds;
  std::deque<std::vector<const char*>> stateNames;
  std::deque<std::vector<int16_t>> statePictures;
  std::vector<qm::VariableDefinition> variables;
  std::vector<qm::RestartPointDefinition> restarts;
  qm::Book book{};

  // Copies the text, so the result outlives the source. In a vector the pointer could dangle,
  // since short strings move together with their characters.
  const char* Keep(const std::string& text) {
    strings.push_back(text);
    return strings.back().c_str();
  }
  void ConvertTables(const BookSource& source);
  void ConvertVariable(const VariableSource& v);
};

void CompiledBook::Storage::ConvertVariable(const VariableSource& v) {
  qm::VariableDefinition d{};
  d.name = Keep(v.name);
  d.kind = static_cast<uint8_t>(v.kind);
  d.flag = static_cast<uint8_t>(v.flag);
  d.state = static_cast<uint8_t>(v.state);
  d.count = static_cast<int16_t>(v.count);
  d.minimum = static_cast<int16_t>(v.minimum);
  d.detailParagraph = static_cast<int16_t>(v.detailParagraph - 1);
  // The lists always hold `count` entries, so that a reader (or the emitter) indexing by
  // state stays inside them even in a book the checker would refuse.
  const size_t entries = std::max<int>(d.count, 0);
  if (v.kind == qm::NamedStates && entries > 0) {
    std::vector<const char*>& names = stateNames.emplace_back();
    for (const std::string& name : v.stateNames) names.push_back(Keep(name));
    // A count of 4 with two names gives four entries, the last two sharing one pointer; surplus
    // names are kept. The data pointer is taken only after this, since resizing may reallocate.
    names.resize(std::max(entries, names.size()), Keep(""));
    d.stateNames = names.data();
  }
  if (v.kind == qm::PictureStates && entries > 0) {
    std::vector<int16_t>& numbers = statePictures.emplace_back();
    for (long picture : v.statePictures) numbers.push_back(static_cast<int16_t>(picture));
    numbers.resize(std::max(entries, numbers.size()), 0);
    d.statePictures = numbers.data();
  }
  variables.push_back(d);
}

// Every vector is filled before the book takes its view of it, since a later push_back could move
// the elements. The function appends, so it expects a Storage that has just been made.
void CompiledBook::Storage::ConvertTables(const BookSource& source) {
  for (const PackedChunk& c : packed.chunks) {
    chunks.push_back({c.offsets.data(), static_cast<int32_t>(c.offsets.size()), c.pool.data(),
                      static_cast<int32_t>(c.pool.size())});
  }
  for (const PictureSource& p : source.pictures) {
    pictures.push_back({static_cast<uint16_t>(p.resourceId), static_cast<int16_t>(p.width),
                        static_cast<int16_t>(p.height)});
  }
  for (const SoundSource& s : source.sounds) sounds.push_back(Keep(s.name));
  for (const VariableSource& v : source.variables) ConvertVariable(v);
  for (const RestartSource& r : source.restarts) {
    restarts.push_back({Keep(r.name), 0, static_cast<int16_t>(r.paragraph - 1)});
  }
  const BookInfoSource& i = source.info;
  book.paragraphs = packed.paragraphs;
  book.chunks = chunks;
  book.pictures = pictures;
  book.sounds = sounds;
  book.variables = variables;
  book.restartPoints = restarts;
  book.info = {Keep(i.title.value),
               Keep(i.rightsNotice.value),
               static_cast<int32_t>(i.reserved.value),
               Keep(i.language.value),
               Keep(i.author.value),
               static_cast<int16_t>(i.logoPicture.value),
               Keep(i.closingLine.value),
               static_cast<int16_t>(i.titlePicture.value),
               Keep(i.webAddress.value),
               Keep(i.contactAddress.value),
               Keep(i.supportAddress.value)};
}

CompiledBook::CompiledBook() : storage_(std::make_unique<Storage>()) {}
CompiledBook::~CompiledBook() = default;
// A move hands over only the Storage pointer, so the tables keep their addresses. The object moved
// from has no storage until Build gives it one.
CompiledBook::CompiledBook(CompiledBook&&) noexcept = default;
CompiledBook& CompiledBook::operator=(CompiledBook&&) noexcept = default;

// Replacing the storage invalidates everything obtained from an earlier book() or packed(). The
// tables are converted even after packing has failed; texts that were not packed then have chunk
// -1.
bool CompiledBook::Build(const BookSource& source, std::vector<Diagnostic>* diagnostics,
                         const PackLimits& limits) {
  storage_ = std::make_unique<Storage>();
  const bool ok = PackText(source, limits, &storage_->packed, diagnostics);
  storage_->ConvertTables(source);
  return ok;
}

const qm::Book& CompiledBook::book() const { return storage_->book; }
const PackedText& CompiledBook::packed() const { return storage_->packed; }

bool CompileBookDirectory(const std::string& directory, CompiledBook* compiled,
                          std::vector<Diagnostic>* diagnostics) {
  BookSource source;
  return CompileBookDirectory(directory, &source, compiled, diagnostics);
}

bool CompileBookDirectory(const std::string& directory, BookSource* source, CompiledBook* compiled,
                          std::vector<Diagnostic>* diagnostics) {
  const bool loaded = LoadBookSource(directory, source, diagnostics);
  // Build comes first in the condition so that it runs, and reports its own errors, even when
  // loading failed.
  return compiled->Build(*source, diagnostics) && loaded;
}

std::string AssembleParagraph(const qm::Book& book, int number) {
  std::string out;
  if (number < 1 || number > static_cast<int>(book.paragraphs.size())) return out;
  const qm::ParagraphEntry& entry = book.paragraphs[number - 1];
  if (entry.chunk < 0 || entry.chunk >= static_cast<int>(book.chunks.size())) return out;
  const qm::WordChunk& chunk = book.chunks[entry.chunk];
  for (int32_t i = entry.firstWord; i < entry.endWord; ++i) {
    // Each offset points at a NUL-terminated word, so appending stops at its end: a pool of "the"
    // and "cat" with offsets 0, 4, 0 gives "the cat the ".
    out += chunk.pool + chunk.offsets[i];
    out += ' ';
  }
  return out;
}

}  // namespace bookc
