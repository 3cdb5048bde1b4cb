#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vf::docs {

// The print settings under render.pdf.
struct PdfRenderHints {
    std::string header_left, header_center, header_right;
    std::optional<bool> header_enabled;
    std::string footer_left, footer_center, footer_right;
    std::optional<bool> footer_enabled;
    std::string toc_title;
    std::optional<bool> toc_enabled;
    std::optional<std::uint8_t> toc_max_depth;
    std::string css_print;
    std::optional<std::uint8_t> chapter_break_level;
    std::optional<bool> outline;
    std::optional<bool> sticky_header;
};

// The render options of one page. An empty text means "not set".
struct SidecarRenderHints {
    std::string template_base, template_layout, template_header, template_cover, template_section, template_paragraph,
        template_list, template_figure, template_code_block, template_admonition, template_table;
    std::string css_reset, css_variables, css_layout, css_blocks, css_header, css_cover, css_print;
    std::string header_logo, header_left, header_center, header_right;
    std::optional<bool> header_enabled;
    std::string cover_title, cover_subtitle, cover_product_image;
    std::optional<bool> cover_enabled;
    std::string outline_title;
    std::optional<bool> outline_enabled;
    std::optional<std::uint8_t> outline_max_depth;
    PdfRenderHints pdf;
    std::map<std::string, std::string> metadata;  // keys in ASCII lower case
    std::map<std::string, bool> components;
};

// The sixteen fixed template and style-sheet paths under SIDECAR/, set on an
// otherwise default record.
SidecarRenderHints default_path_hints();

// Reads the render options with a line reader of its own (not YAML): the
// top-level `render` and `metadata` blocks laid out by indentation. Never
// fails; what it does not understand it passes over.
SidecarRenderHints parse_sidecar_render_hints(std::string_view text);

std::string yaml_scalar_value(std::string_view text);
std::optional<bool> parse_yaml_bool(std::string_view text);
std::optional<std::uint8_t> parse_yaml_u8(std::string_view text);
std::optional<std::string> sidecar_metadata_value(const SidecarRenderHints& hints, std::string_view key);

// A page part or block kind is on unless the components map says false.
bool is_component_enabled(const SidecarRenderHints& hints, const std::string& name);

}  // namespace vf::docs
