#include "portfolio/page_files.h"

#include "main_window/controls.h"

#include <optional>
#include <span>
#include <utility>

namespace zorvane::portfolio {

namespace {

constexpr std::string_view field_separator = "|";
constexpr std::string_view page_head = "\r\n|";

ui::ControlRef main_control(std::string_view name) {
    return {main_window::window_id, Text(name)};
}

Text current_page_name(const ui::WindowLayer& layer) {
    return ui::text_property(layer, main_control(main_window::control::page_number_box),
                             ui::Property::edit_text);
}

// The text of field k's box, k from 0 to 23 in file order.
Text field_text(const ui::WindowLayer& layer, std::size_t k) {
    return ui::text_property(layer, main_control(main_window::page_field_boxes()[k]),
                             ui::Property::edit_text);
}

std::span<const unsigned char> bytes_of(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Whether writing the grid over the file at path loses nothing of it: the
// file is gone, or it can be read now and every field it holds is empty or the
// one the grid holds in its place.
bool loses_nothing(const ui::WindowLayer& layer, const core::FileSystem& files,
                   std::string_view path) {
    TextArray items;
    switch (read_page_file(files, path, items)) {
    case core::ReadResult::missing:
        return true;
    case core::ReadResult::unreadable:
        return false;
    case core::ReadResult::read:
        break;
    }
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        if (!items[k + 1].empty() && items[k + 1] != field_text(layer, k)) {
            return false;
        }
    }
    return true;
}

void show_save_box(ui::WindowLayer& layer, bool saved) {
    layer.show_message(saved ? "保存成功！" : "保存失败！", ui::message_ok, "提示！");
}

} // namespace

bool PageFiles::held_unread(std::string_view page_name) const {
    return unread_.contains(page_name);
}

void PageFiles::note_loaded(std::string_view page_name, core::ReadResult result) {
    if (result == core::ReadResult::unreadable) {
        unread_.emplace(page_name);
    } else {
        note_written(page_name);
    }
}

void PageFiles::note_written(std::string_view page_name) {
    if (const auto unread = unread_.find(page_name); unread != unread_.end()) {
        unread_.erase(unread);
    }
}

Text page_folder_path(const core::FileSystem& files) {
    return core::join_texts({files.program_directory(), "\\", "Zorvane配置文件", "\\"});
}

Text page_file_path(const core::FileSystem& files, std::string_view page_name) {
    return core::join_texts(
        {files.program_directory(), "\\", "Zorvane配置文件", "\\", page_name, ".ini"});
}

core::ReadResult read_page_file(const core::FileSystem& files, std::string_view path,
                                TextArray& items, int item_limit) {
    core::PieceSplitter splitter(field_separator.front(), item_limit, 1);
    const core::ReadResult result = files.read_file_pieces(
        path, [&splitter](std::span<const unsigned char> piece) { return splitter.take(piece); });
    items = result == core::ReadResult::read ? splitter.finish() : TextArray();
    return result;
}

TextArray read_page_file(const core::FileSystem& files, std::string_view path, int item_limit) {
    TextArray items;
    read_page_file(files, path, items, item_limit);
    return items;
}

TextArray read_page_items(const core::FileSystem& files, std::string_view page_name) {
    return read_page_file(files, page_file_path(files, page_name));
}

bool write_page_content(const std::function<Text(std::size_t k)>& field,
                        const core::FileSystem::PieceWriter& write) {
    if (!write(bytes_of(page_head))) {
        return false;
    }
    for (std::size_t k = 0; k < main_window::page_field_boxes().size(); ++k) {
        const Text text = field(k);
        // A pasted "|" would shift every later field when the page is loaded
        // again, so it is left out: the pieces between bars are written. They
        // are found stepping by character, like the split on loading, so a GBK
        // trail byte of 0x7C stays.
        core::SplitItems pieces(text, field_separator);
        while (const std::optional<std::string_view> piece = pieces.next()) {
            if (!write(bytes_of(*piece))) {
                return false;
            }
        }
        if (!write(bytes_of(field_separator))) {
            return false;
        }
    }
    return true;
}

core::ByteBuffer page_file_content(const std::array<Text, main_window::page_field_count>& fields) {
    core::ByteBuffer content;
    write_page_content([&fields](std::size_t k) { return fields[k]; },
                       [&content](std::span<const unsigned char> piece) {
                           content.insert(content.end(), piece.begin(), piece.end());
                           return true;
                       });
    return content;
}

bool save_page(ui::WindowLayer& layer, PageFiles& pages) {
    const Text page_name = current_page_name(layer);
    const Text path = page_file_path(pages.files(), page_name);
    if (pages.held_unread(page_name) && !loses_nothing(layer, pages.files(), path)) {
        return false;
    }
    // Each field is taken from its box as it is written, so that the page is
    // never held whole beside the grid.
    const bool saved =
        pages.files().write_file_pieces(path, [&layer](const core::FileSystem::PieceWriter& write) {
            return write_page_content([&layer](std::size_t k) { return field_text(layer, k); },
                                      write);
        });
    if (saved) {
        pages.note_written(page_name);
    }
    return saved;
}

bool save_page_or_say_so(ui::WindowLayer& layer, PageFiles& pages) {
    const bool saved = save_page(layer, pages);
    if (!saved) {
        show_save_box(layer, false);
    }
    return saved;
}

void load_page(ui::WindowLayer& layer, PageFiles& pages) {
    const Text page_name = current_page_name(layer);
    TextArray items;
    pages.note_loaded(
        page_name, read_page_file(pages.files(), page_file_path(pages.files(), page_name), items));
    // Item 1 is whatever stands before the first "|"; field k is item k + 1.
    // A file cut short fills the boxes it has items for. Each item is handed
    // over as it is and is gone once its box holds it.
    const auto& boxes = main_window::page_field_boxes();
    for (std::size_t k = 0; k < boxes.size() && k + 1 < items.size(); ++k) {
        layer.assign_property(main_control(boxes[k]), ui::Property::edit_text,
                              ui::PropertyValue(std::move(items[k + 1])));
    }
}

void read_page_clicked(ui::WindowLayer& layer, PageFiles& pages) {
    load_page(layer, pages);
}

void save_page_clicked(ui::WindowLayer& layer, PageFiles& pages) {
    show_save_box(layer, save_page(layer, pages));
}

} // namespace zorvane::portfolio
