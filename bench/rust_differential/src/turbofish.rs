//! The turbofish corpus: the same source text with `::` written before the
//! generic arguments of every path in a type position.

use syn::visit::Visit;

/// Collects where `::` goes: before the `<` of every angle-bracketed generic
/// argument list written without it. syn reads such a list only in a path it
/// parses in type style (a type, a trait path of an impl header or bound, the
/// trait of a qualified path), since an expression path needs `::` before `<`,
/// so every list found here stands in a type position. Macro bodies are token
/// streams syn does not parse and stay as written; parenthesized `Fn(A) -> B`
/// arguments are another kind of list and stay too.
struct Insertions {
    at: Vec<proc_macro2::LineColumn>,
}

impl<'ast> Visit<'ast> for Insertions {
    fn visit_angle_bracketed_generic_arguments(
        &mut self,
        node: &'ast syn::AngleBracketedGenericArguments,
    ) {
        if node.colon2_token.is_none() {
            self.at.push(node.lt_token.span.start());
        }
        syn::visit::visit_angle_bracketed_generic_arguments(self, node);
    }
}

/// The byte offsets of lines (from 1) and columns (chars from 0) in `text`,
/// counting lines as proc-macro2 does (after each '\n'), in text order; one
/// walk over the text.
fn byte_offsets(text: &str, mut at: Vec<proc_macro2::LineColumn>) -> Vec<usize> {
    at.sort_by_key(|lc| (lc.line, lc.column));
    at.dedup();
    let mut offsets = Vec::with_capacity(at.len());
    let mut chars = text.char_indices().peekable();
    let (mut line, mut column) = (1, 0);
    for target in at {
        while (line, column) < (target.line, target.column) {
            match chars.next() {
                Some((_, '\n')) => (line, column) = (line + 1, 0),
                Some(_) => column += 1,
                None => break,
            }
        }
        offsets.push(chars.peek().map_or(text.len(), |&(i, _)| i));
    }
    offsets
}

/// The parsed text with `::` inserted before each `<` found, and how many were
/// inserted; an error when a span does not lead to a `<` of the text.
pub fn rewrite(text: &str, file: &syn::File) -> Result<(String, usize), String> {
    let mut insertions = Insertions { at: Vec::new() };
    insertions.visit_file(file);
    // syn::parse_file reads the text after a byte order mark; spans count from
    // there (a shebang line it drops keeps its line break, so lines agree).
    let body_start = if text.starts_with('\u{feff}') {
        '\u{feff}'.len_utf8()
    } else {
        0
    };
    let offsets = byte_offsets(&text[body_start..], insertions.at);
    let mut out = String::with_capacity(text.len() + 2 * offsets.len());
    let mut copied = 0;
    for offset in &offsets {
        let offset = body_start + offset;
        if text.as_bytes().get(offset) != Some(&b'<') {
            return Err(format!("no '<' at byte {} where a span leads", offset));
        }
        out.push_str(&text[copied..offset]);
        out.push_str("::");
        copied = offset;
    }
    out.push_str(&text[copied..]);
    Ok((out, offsets.len()))
}
