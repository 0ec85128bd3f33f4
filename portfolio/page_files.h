#pragma once

// Pages of eight holdings, each stored as one small file in the page folder
// beside the program. A page is exactly what the 24 edit boxes of the main
// window's grid hold; the page number box names the current page. The file is
// CR LF and "|", then each of the 24 fields followed by "|" (27 bytes for an
// empty page). The boxes, in file order, are main_window::page_field_boxes().

#include "core/file_system.h"
#include "core/text.h"
#include "main_window/controls.h"
#include "ui/window_layer.h"

#include <string_view>

namespace zorvane::portfolio {

using core::Text;
using core::TextArray;

// "<program directory>\Zorvane配置文件\", with the closing backslash.
Text page_folder_path(const core::FileSystem& files);
// "<program directory>\Zorvane配置文件\<page name>.ini"; the name is used unchanged.
Text page_file_path(const core::FileSystem& files, std::string_view page_name);

// Item 1, what stands before the first "|", and the 24 fields.
inline constexpr int page_item_count = 1 + main_window::page_field_count;

// The items of the page file at path: its text up to the first zero byte,
// split at "|", as far as a page reaches. Item k + 1 is field k; item 1 is
// counted but comes back empty, since nothing reads it. A missing, empty or
// unreadable file gives no items. Reading stops at the end of field 24, so a
// file costs the bytes of its fields and one read piece, however large it is.
TextArray read_page_file(const core::FileSystem& files, std::string_view path);
// The items of the page of that name, as read_page_file gives them.
TextArray read_page_items(const core::FileSystem& files, std::string_view page_name);

// The bytes of a page file holding the 24 fields in file order. A "|" inside a
// field is left out, so that the file's layout always holds; every other byte
// is kept.
core::ByteBuffer page_file_content(const std::array<Text, 24>& fields);

// Writes the grid to the file named by the page number box. A "|" inside a
// field is left out, so that the file's layout always holds; every other byte
// is written as typed. Gives false when nothing was written; never reports.
bool save_page(ui::WindowLayer& layer, core::FileSystem& files);

// Fills the grid's edit boxes from the file named by the page number box, in
// file order, as far as the file has items; boxes without an item keep their
// text. A file without items changes nothing. Labels are not touched.
void load_page(ui::WindowLayer& layer, const core::FileSystem& files);

// Handler of the 读取 button.
void read_page_clicked(ui::WindowLayer& layer, const core::FileSystem& files);

// Handler of the 保存 button: saves, then confirms with "保存成功！" whether or
// not the file could be written.
void save_page_clicked(ui::WindowLayer& layer, core::FileSystem& files);

} // namespace zorvane::portfolio
