#include "portfolio/page_files.h"

#include "main_window/controls.h"

namespace zorvane::portfolio {

namespace {

constexpr std::string_view field_separator = "|";

ui::ControlRef main_control(std::string_view name) {
    return {main_window::window_id, Text(name)};
}

Text current_page_name(const ui::WindowLayer& layer) {
    return ui::text_property(layer, main_control(main_window::control::page_number_box),
                             ui::Property::edit_text);
}

} // namespace

Text page_folder_path(const core::FileSystem& files) {
    return core::join_texts({files.program_directory(), "\\", "Zorvane配置文件", "\\"});
}

Text page_file_path(const core::FileSystem& files, std::string_view page_name) {
    return core::join_texts(
        {files.program_directory(), "\\", "Zorvane配置文件", "\\", page_name, ".ini"});
}

TextArray read_page_file(const core::FileSystem& files, std::string_view path) {
    core::PieceSplitter splitter(field_separator.front(), page_item_count, 1);
    const bool read = files.read_file_pieces(
        path, [&splitter](std::span<const unsigned char> piece) { return splitter.take(piece); });
    return read ? splitter.finish() : TextArray();
}

TextArray read_page_items(const core::FileSystem& files, std::string_view page_name) {
    return read_page_file(files, page_file_path(files, page_name));
}

core::ByteBuffer page_file_content(const std::array<Text, 24>& fields) {
    core::ByteBuffer content =
        core::join_buffers({core::text_to_bytes("\r\n"), core::text_to_bytes(field_separator)});
    for (const Text& field : fields) {
        // A pasted "|" would shift every later field when the page is loaded
        // again, so it is left out. replace_text steps by character, like the
        // split on loading, so a GBK trail byte of 0x7C stays.
        content = core::join_buffers(
            {content, core::text_to_bytes(core::replace_text(field, field_separator)),
             core::text_to_bytes(field_separator)});
    }
    return content;
}

bool save_page(ui::WindowLayer& layer, core::FileSystem& files) {
    std::array<Text, 24> fields;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        fields[k] = ui::text_property(layer, main_control(main_window::page_field_boxes()[k]),
                                      ui::Property::edit_text);
    }
    return files.write_file(page_file_path(files, current_page_name(layer)),
                            page_file_content(fields));
}

void load_page(ui::WindowLayer& layer, const core::FileSystem& files) {
    const TextArray items = read_page_items(files, current_page_name(layer));
    // Item 1 is whatever stands before the first "|"; field k is item k + 1.
    // A file cut short fills the boxes it has items for.
    const auto& boxes = main_window::page_field_boxes();
    for (std::size_t k = 0; k < boxes.size() && k + 1 < items.size(); ++k) {
        layer.assign_property(main_control(boxes[k]), ui::Property::edit_text, items[k + 1]);
    }
}

void read_page_clicked(ui::WindowLayer& layer, const core::FileSystem& files) {
    load_page(layer, files);
}

void save_page_clicked(ui::WindowLayer& layer, core::FileSystem& files) {
    save_page(layer, files);
    layer.show_message("保存成功！", ui::message_ok, "提示！");
}

} // namespace zorvane::portfolio
