/*
 * Reads a page's render options from sidecar text with a reader driven only by indentation.
 * parse_sidecar_render_hints starts from default_path_hints, skips blank and comment lines, counts
 * leading spaces, and feeds each line to apply_line. apply_line keeps a LineState across lines:
 * the top-level block at indent 0, the group at indent 2 and the subgroup at indent 4. Setting
 * lines go to apply_setting, which picks a field by group and key, and settings under pdf go on to
 * apply_pdf_setting. Unknown keys and groups are passed over, and a later line for the same key
 * overwrites an earlier one.
 */
#include "docs/render_hints.hpp"

#include "support/utf8.hpp"

namespace vf::docs {

namespace {

enum class Section { None, Render, Metadata };

// Carried from line to line; the group and subgroup are cleared at every indent-0 line.
struct LineState {
    Section section = Section::None;
    std::string group;
    std::string subgroup;
};

// Returns nullptr for an unknown key, and apply_setting then skips the line.
std::string* template_field(SidecarRenderHints& h, std::string_view key) {
    if (key == "base") return &h.template_base;
    if (key == "layout") return &h.template_layout;
    if (key == "header") return &h.template_header;
    if (key == "cover") return &h.template_cover;
    if (key == "section") return &h.template_section;
    if (key == "paragraph") return &h.template_paragraph;
    if (key == "list") return &h.template_list;
    if (key == "figure") return &h.template_figure;
    if (key == "code_block") return &h.template_code_block;
    if (key == "admonition") return &h.template_admonition;
    if (key == "table") return &h.template_table;
    return nullptr;
}

std::string* css_field(SidecarRenderHints& h, std::string_view key) {
    if (key == "reset") return &h.css_reset;
    if (key == "variables") return &h.css_variables;
    if (key == "layout") return &h.css_layout;
    if (key == "blocks") return &h.css_blocks;
    if (key == "header") return &h.css_header;
    if (key == "cover") return &h.css_cover;
    if (key == "print") return &h.css_print;
    return nullptr;
}

// `sub` is the indent-4 name under pdf. A boolean or number that fails to parse sets its field
// back to unset. breaks.before_section_level and pagination.chapter_break_level write the same
// field, so whichever line comes later wins.
void apply_pdf_setting(PdfRenderHints& pdf, std::string_view sub, std::string_view key, const std::string& value) {
    if (sub == "toc") {
        if (key == "title")
            pdf.toc_title = value;
        else if (key == "enabled")
            pdf.toc_enabled = parse_yaml_bool(value);
        else if (key == "max_depth")
            pdf.toc_max_depth = parse_yaml_u8(value);
    } else if (sub == "css") {
        if (key == "print") pdf.css_print = value;
    } else if (sub == "header" || sub == "footer") {
        const bool header = sub == "header";
        if (key == "left")
            (header ? pdf.header_left : pdf.footer_left) = value;
        else if (key == "center")
            (header ? pdf.header_center : pdf.footer_center) = value;
        else if (key == "right")
            (header ? pdf.header_right : pdf.footer_right) = value;
        else if (key == "enabled")
            (header ? pdf.header_enabled : pdf.footer_enabled) = parse_yaml_bool(value);
    } else if (sub == "breaks") {
        if (key == "before_section_level") pdf.chapter_break_level = parse_yaml_u8(value);
    } else if (sub == "pagination") {
        if (key == "chapter_break_level") pdf.chapter_break_level = parse_yaml_u8(value);
    } else if (sub == "options") {
        if (key == "outline")
            pdf.outline = parse_yaml_bool(value);
        else if (key == "sticky_header")
            pdf.sticky_header = parse_yaml_bool(value);
    }
}

// `indent` is read only for the components group.
void apply_setting(SidecarRenderHints& h, const LineState& state, std::size_t indent, std::string_view key,
                   const std::string& value) {
    const std::string& group = state.group;
    if (group == "templates") {
        if (std::string* field = template_field(h, key)) *field = value;
    } else if (group == "css") {
        if (std::string* field = css_field(h, key)) *field = value;
    } else if (group == "header") {
        if (key == "logo")
            h.header_logo = value;
        else if (key == "left")
            h.header_left = value;
        else if (key == "center")
            h.header_center = value;
        else if (key == "right")
            h.header_right = value;
        else if (key == "enabled")
            h.header_enabled = parse_yaml_bool(value);
    } else if (group == "cover") {
        if (key == "title")
            h.cover_title = value;
        else if (key == "subtitle")
            h.cover_subtitle = value;
        else if (key == "product_image")
            h.cover_product_image = value;
        else if (key == "enabled")
            h.cover_enabled = parse_yaml_bool(value);
    } else if (group == "assets") {
        // Fills these fields only when they are still empty, while the header and cover groups
        // always overwrite. So assets.logo followed by header.logo keeps the header value, and
        // header.logo followed by assets.logo also keeps the header value.
        if ((key == "logo" || key == "header_logo") && h.header_logo.empty())
            h.header_logo = value;
        else if (key == "product_image" && h.cover_product_image.empty())
            h.cover_product_image = value;
    } else if (group == "outline") {
        if (key == "title")
            h.outline_title = value;
        else if (key == "enabled")
            h.outline_enabled = parse_yaml_bool(value);
        else if (key == "max_depth")
            h.outline_max_depth = parse_yaml_u8(value);
    } else if (group == "components") {
        // Needs a subgroup name and the key at indent 6 or deeper. Example:
        // render.components.toc.enabled set to false stores components["toc"] = false; a value
        // that is not a boolean leaves the map untouched.
        if (!state.subgroup.empty() && key == "enabled" && indent >= 6) {
            if (const auto flag = parse_yaml_bool(value)) h.components[state.subgroup] = *flag;
        }
    } else if (group == "pdf") {
        // With no subgroup, nothing in apply_pdf_setting matches.
        apply_pdf_setting(h.pdf, state.subgroup, key, value);
    }
}

void apply_line(SidecarRenderHints& h, LineState& state, std::size_t indent, std::string_view content) {
    // Any indent-0 line resets the state, even an unknown one, so a line such as "other:" ends the
    // render or metadata block.
    if (indent == 0) {
        state.section = content == "render:"     ? Section::Render
                        : content == "metadata:" ? Section::Metadata
                                                 : Section::None;
        state.group.clear();
        state.subgroup.clear();
        return;
    }
    if (state.section == Section::None) return;
    if (state.section == Section::Metadata) {
        const std::size_t colon = content.find(':');
        // Metadata is read only at indent 2. Keys are lower-cased, and an entry whose value is
        // empty is not stored.
        if (indent != 2 || colon == std::string_view::npos) return;
        std::string key = utf8::ascii_lower(utf8::trim(content.substr(0, colon)));
        std::string value = yaml_scalar_value(content.substr(colon + 1));
        if (!key.empty() && !value.empty()) h.metadata[std::move(key)] = std::move(value);
        return;
    }
    // Only at indent 2 or 4 does a line ending in ':' open a group or subgroup, with every
    // trailing colon stripped. At other indents such a line reaches apply_setting with an empty
    // value.
    if ((indent == 2 || indent == 4) && content.ends_with(':')) {
        std::string_view name = content;
        while (name.ends_with(':')) name.remove_suffix(1);
        if (indent == 2) {
            state.group = std::string(name);
            state.subgroup.clear();
        } else {
            state.subgroup = std::string(name);
        }
        return;
    }
    const std::size_t colon = content.find(':');
    // Lines without a colon are skipped. Render keys are trimmed but kept case-sensitive, unlike
    // metadata keys.
    if (colon == std::string_view::npos) return;
    apply_setting(h, state, indent, utf8::trim(content.substr(0, colon)), yaml_scalar_value(content.substr(colon + 1)));
}

}  // namespace

// css_cover and css_print get no default, so print styles appear only with an explicit path.
SidecarRenderHints default_path_hints() {
    SidecarRenderHints h;
    h.template_base = "SIDECAR/templates/base.html";
    h.template_layout = "SIDECAR/templates/layout.html";
    h.template_header = "SIDECAR/templates/header.html";
    h.template_cover = "SIDECAR/templates/cover.html";
    h.template_section = "SIDECAR/templates/section.html";
    h.template_paragraph = "SIDECAR/templates/paragraph.html";
    h.template_list = "SIDECAR/templates/list.html";
    h.template_figure = "SIDECAR/templates/figure.html";
    h.template_code_block = "SIDECAR/templates/code_block.html";
    h.template_admonition = "SIDECAR/templates/admonition.html";
    h.template_table = "SIDECAR/templates/table.html";
    h.css_reset = "SIDECAR/css/reset.css";
    h.css_variables = "SIDECAR/css/variables.css";
    h.css_layout = "SIDECAR/css/layout.css";
    h.css_blocks = "SIDECAR/css/blocks.css";
    h.css_header = "SIDECAR/css/header.css";
    return h;
}

SidecarRenderHints parse_sidecar_render_hints(std::string_view text) {
    SidecarRenderHints h = default_path_hints();
    LineState state;
    std::size_t start = 0;
    // `<=` together with the break at the bottom also reads a last line that has no newline; a
    // trailing newline yields one empty line, which is skipped.
    while (start <= text.size()) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
        const std::string_view line = utf8::trim_end(text.substr(start, stop - start));
        start = stop + 1;
        if (!line.empty()) {
            const std::string_view content = utf8::trim_start(line);
            // Only whole-line comments are skipped; a '#' after a value stays part of the value.
            if (!content.starts_with('#')) {
                std::size_t indent = 0;
                while (indent < line.size() && line[indent] == ' ') ++indent;
                apply_line(h, state, indent, content);
            }
        }
        if (nl == std::string_view::npos) break;
    }
    return h;
}

std::string yaml_scalar_value(std::string_view text) {
    std::string_view v = utf8::trim(text);
    // Strips one pair of matching outer quotes with no unescaping: 'a' becomes a, while a lone
    // quote character or mismatched quotes stay as they are.
    if (v.size() >= 2 && (v.front() == '\'' || v.front() == '"') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
}

std::optional<bool> parse_yaml_bool(std::string_view text) {
    const std::string v = utf8::ascii_lower(utf8::trim(text));
    // Matching ignores case; any other word gives nullopt.
    if (v == "true" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "no" || v == "off") return false;
    return std::nullopt;
}

std::optional<std::uint8_t> parse_yaml_u8(std::string_view text) {
    std::string_view v = utf8::trim(text);
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // The check after each digit stops overflow on long digit strings. For "300" the value
        // runs 3, 30, 300 and returns nullopt; "-1", "+" and "" are rejected too.
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<std::string> sidecar_metadata_value(const SidecarRenderHints& hints, std::string_view key) {
    // Lower-cases the key to match the stored metadata keys.
    const auto it = hints.metadata.find(utf8::ascii_lower(key));
    if (it == hints.metadata.end()) return std::nullopt;
    return it->second;
}

bool is_component_enabled(const SidecarRenderHints& hints, const std::string& name) {
    const auto it = hints.components.find(name);
    // A name absent from the map counts as enabled.
    return it == hints.components.end() || it->second;
}

}  // namespace vf::docs
