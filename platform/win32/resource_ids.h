// platform/win32: ids of the program's own resources that are not book data. Included by the
// generated resource script and by the C++ code, so it holds only preprocessor definitions.
#pragma once

// Raw data: the embedded page fonts and their licence text.
#define IDR_FONT_LIGHT 2001
#define IDR_FONT_BOLD 2002
#define IDR_FONT_LICENSE 2003
