#pragma once

// Pages of eight holdings, each stored as one small file in the page folder
// beside the program. A page is exactly what the 24 edit boxes of the main
// window's grid hold; the page number box names the current page. The file is
// CR LF and "|", then each of the 24 fields followed by "|" (27 bytes for an
// empty page). The boxes, in file order, are main_window::page_field_boxes().
//
// Nothing the user had on disk is written over unseen: a page whose file was
// there but could not be read when it was loaded keeps its file until the
// file has been read into the grid, unless a save would lose nothing of it.

#include "core/file_system.h"
#include "core/text.h"
#include "main_window/controls.h"
#include "ui/window_layer.h"

#include <array>
#include <functional>
#include <set>
#include <string_view>

namespace zorvane::portfolio {

using core::Text;
using core::TextArray;

// The page files as one run of the program meets them: the file system they
// lie on, and the names of the pages whose file could not be read when the
// page was last loaded.
class PageFiles {
public:
    explicit PageFiles(core::FileSystem& files)
        : files_(files) {}
    PageFiles(const PageFiles&) = delete;
    PageFiles& operator=(const PageFiles&) = delete;

    core::FileSystem& files() const { return files_; }

    // Whether the page's file was there but could not be read when the page
    // was last loaded, and has been neither read nor written since.
    bool held_unread(std::string_view page_name) const;
    // Notes what loading the page found: a file that could not be read holds
    // the page unread; a file read, or none at all, frees it.
    void note_loaded(std::string_view page_name, core::ReadResult result);
    // Notes that the page's file now holds what the grid holds.
    void note_written(std::string_view page_name);

private:
    core::FileSystem& files_;
    std::set<Text, std::less<>> unread_;
};

// "<program directory>\Zorvane配置文件\", with the closing backslash.
Text page_folder_path(const core::FileSystem& files);
// "<program directory>\Zorvane配置文件\<page name>.ini"; the name is used unchanged.
Text page_file_path(const core::FileSystem& files, std::string_view page_name);

// Item 1, what stands before the first "|", and the 24 fields.
inline constexpr int page_item_count = 1 + main_window::page_field_count;

// The items of the page file at path: its text up to the first zero byte,
// split at "|", as far as a page reaches, or only the first item_limit items.
// Item k + 1 is field k; item 1 is counted but comes back empty, since
// nothing reads it. A missing, empty or unreadable file gives no items.
// Reading stops at the end of the last item wanted, so a file costs the bytes
// of those items and one read piece, however large it is.
core::ReadResult read_page_file(const core::FileSystem& files, std::string_view path,
                                TextArray& items, int item_limit = page_item_count);
TextArray read_page_file(const core::FileSystem& files, std::string_view path,
                         int item_limit = page_item_count);
// The items of the page of that name, as read_page_file gives them.
TextArray read_page_items(const core::FileSystem& files, std::string_view page_name);

// Hands the bytes of a page file holding the 24 fields, which field(k) gives
// for k from 0 to 23 in file order, to write. A "|" inside a field is left
// out, so that the file's layout always holds; every other byte is kept.
// False as soon as write gives false.
bool write_page_content(const std::function<Text(std::size_t k)>& field,
                        const core::FileSystem::PieceWriter& write);
// The bytes write_page_content hands over for these fields, whole.
core::ByteBuffer page_file_content(const std::array<Text, main_window::page_field_count>& fields);

// Writes the grid to the file named by the page number box. A "|" inside a
// field is left out, so that the file's layout always holds; every other byte
// is written as typed. A page held unread is read again first: its file is
// written over only when it is gone, or when every field it holds is empty or
// the one the grid holds in its place. Gives false when nothing was written;
// never reports.
bool save_page(ui::WindowLayer& layer, PageFiles& pages);

// save_page, and when nothing could be written, the box "保存失败！" captioned
// "提示！" with an OK button. Gives whether the page was saved.
bool save_page_or_say_so(ui::WindowLayer& layer, PageFiles& pages);

// Fills the grid's edit boxes from the file named by the page number box, in
// file order, as far as the file has items; boxes without an item keep their
// text. A file without items changes nothing. Labels are not touched.
void load_page(ui::WindowLayer& layer, PageFiles& pages);

// Handler of the 读取 button.
void read_page_clicked(ui::WindowLayer& layer, PageFiles& pages);

// Handler of the 保存 button: saves, then says "保存成功！" when the page was
// written and "保存失败！" when it was not, captioned "提示！" with an OK button.
void save_page_clicked(ui::WindowLayer& layer, PageFiles& pages);

} // namespace zorvane::portfolio
