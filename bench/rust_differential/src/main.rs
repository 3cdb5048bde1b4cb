//! Reads one Rust source file with syn and prints the facts and notices that
//! `vellumforge recover rust` reports for a package whose only source is that
//! file (`src/lib.rs`, package name given by `--crate`, default "probe").
//!
//!     rust-items [--crate NAME] FILE
//!     rust-items --turbofish-types FILE
//!
//! Output, one record per line, fields separated by tabs:
//!
//!     fact <kind> <id> <rust path> <start line>:<start col>-<end line>:<end col> <subject> <object> <detail>
//!     notice <code> <rust path> <message>
//!
//! in the order the report holds them (the crate fact, which has no span, is
//! left out); columns count characters from 1 and the end is exclusive; an
//! absent subject or object is "-". The detail of a free or trait function is
//! its invocation ("sync" or "async") and receiver ("none", "immutable" or
//! "mutable"), which the recovered model holds; of other facts "-".
//!
//! Exit status: 0 when the lists are printed; 1 when the file cannot be read or
//! syn cannot parse it (the error on standard error); 3 when the lists are
//! printed but two recovered elements share an id, which the model builder
//! refuses, so recovery fails as "not canonical" (the ids on standard error);
//! 2 for a usage error.
//!
//! With `--turbofish-types` it prints instead the file's text with `::`
//! inserted before the `<` of every generic argument list of a path in a type
//! position that has none (`Vec<u8>` becomes `Vec::<u8>`), every other byte
//! as it is, and "insertions: N" on standard error; exit status 1 when the
//! file cannot be read or syn cannot parse it.

use proc_macro2::{LineColumn, TokenStream};
use quote::ToTokens;
use std::collections::{HashMap, HashSet};
use std::fmt::Write as _;
use std::io::Write as _;
use std::process::ExitCode;
use syn::{FnArg, Item, Pat, TraitItem, Type};

mod turbofish;

/// Where an item stands: first and last token of the item printed back,
/// outer attributes and doc comments included.
#[derive(Clone, Copy)]
struct Span {
    start: LineColumn,
    end: LineColumn,
}

impl std::fmt::Display for Span {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(
            f,
            "{}:{}-{}:{}",
            self.start.line,
            self.start.column + 1,
            self.end.line,
            self.end.column + 1
        )
    }
}

fn span_of<T: ToTokens>(node: &T) -> Span {
    let tokens: TokenStream = node.to_token_stream();
    let mut iter = tokens.into_iter();
    let first = iter.next().expect("an item prints at least one token");
    let last = iter.last().unwrap_or_else(|| first.clone());
    Span {
        start: first.span().start(),
        end: last.span().end(),
    }
}

/// Any text as an id: ASCII letters and digits stay, every other character
/// becomes "_", a leading digit gets "_" before it, and "" is "recovered".
fn identifier(text: &str) -> String {
    let mut out = String::with_capacity(text.len() + 1);
    for (i, c) in text.chars().enumerate() {
        if i == 0 && c.is_ascii_digit() {
            out.push('_');
        }
        out.push(if c.is_ascii_alphanumeric() { c } else { '_' });
    }
    if out.is_empty() {
        "recovered".to_string()
    } else {
        out
    }
}

fn module_id(prefix: &str, path: &[String]) -> String {
    identifier(&format!("{}__{}", prefix, path.join("__")))
}

fn item_id(prefix: &str, path: &[String], name: &str) -> String {
    let owner = if path.is_empty() {
        prefix.to_string()
    } else {
        module_id(prefix, path)
    };
    identifier(&format!("{}__{}", owner, name))
}

fn rust_module_path(crate_name: &str, path: &[String]) -> String {
    let mut out = crate_name.to_string();
    for segment in path {
        out.push_str("::");
        out.push_str(segment);
    }
    out
}

fn owner_id(prefix: &str, path: &[String]) -> String {
    if path.is_empty() {
        prefix.to_string()
    } else {
        module_id(prefix, path)
    }
}

struct Pending {
    type_id: String,
    trait_name: String,
    span: Span,
}

/// The working state of one recovery of a one-file package.
struct Recovery {
    crate_name: String,
    prefix: String,
    out: String,
    notices: String,
    module_ids: HashSet<String>,
    trait_map: HashMap<String, String>,
    type_ids: HashSet<String>,
    pending: Vec<Pending>,
    relationship_ids: HashSet<String>,
    // Every element id the model would get, with how often it is declared.
    element_ids: HashMap<String, usize>,
    element_order: Vec<String>,
}

impl Recovery {
    fn new(crate_name: &str) -> Self {
        let prefix = identifier(crate_name);
        let mut recovery = Recovery {
            crate_name: crate_name.to_string(),
            prefix: prefix.clone(),
            out: String::new(),
            notices: String::new(),
            module_ids: HashSet::new(),
            trait_map: HashMap::new(),
            type_ids: HashSet::new(),
            pending: Vec::new(),
            relationship_ids: HashSet::new(),
            element_ids: HashMap::new(),
            element_order: Vec::new(),
        };
        recovery.element(&prefix);
        recovery
    }

    fn element(&mut self, id: &str) {
        let count = self.element_ids.entry(id.to_string()).or_insert(0);
        if *count == 0 {
            self.element_order.push(id.to_string());
        }
        *count += 1;
    }

    fn relationship(&mut self, subject: &str, predicate: &str, object: &str) {
        let id = identifier(&format!("{}__{}__{}", subject, predicate, object));
        if self.relationship_ids.insert(id.clone()) {
            self.element(&id);
        }
    }

    #[allow(clippy::too_many_arguments)]
    fn fact(
        &mut self,
        kind: &str,
        id: &str,
        rust_path: &str,
        span: Span,
        subject: Option<&str>,
        object: Option<&str>,
        detail: &str,
    ) {
        let _ = writeln!(
            self.out,
            "fact\t{}\t{}\t{}\t{}\t{}\t{}\t{}",
            kind,
            id,
            rust_path,
            span,
            subject.unwrap_or("-"),
            object.unwrap_or("-"),
            detail
        );
    }

    fn items(&mut self, items: &[Item], path: &[String]) {
        for item in items {
            match item {
                Item::Struct(s) => self.type_item("struct", &s.ident.to_string(), span_of(s), path),
                Item::Enum(e) => self.type_item("enum", &e.ident.to_string(), span_of(e), path),
                Item::Fn(f) => {
                    let name = f.sig.ident.to_string();
                    let id = item_id(&self.prefix, path, &name);
                    self.element(&id);
                    let owner = owner_id(&self.prefix, path);
                    self.relationship(&owner, "contains", &id);
                    let rust_path =
                        format!("{}::{}", rust_module_path(&self.crate_name, path), name);
                    let invocation = if f.sig.asyncness.is_some() {
                        "async"
                    } else {
                        "sync"
                    };
                    let detail = format!("{} none", invocation);
                    self.fact(
                        "free_function",
                        &id,
                        &rust_path,
                        span_of(f),
                        None,
                        None,
                        &detail,
                    );
                }
                Item::Impl(i) => {
                    let trait_name = match &i.trait_ {
                        // `impl !Trait for Type` says the type does not
                        // implement the trait: recovery records nothing.
                        Some((Some(_), _, _)) => continue,
                        Some((None, trait_path, _)) => match trait_path.segments.last() {
                            Some(segment) => segment.ident.to_string(),
                            None => continue,
                        },
                        None => continue,
                    };
                    let type_name = match i.self_ty.as_ref() {
                        Type::Path(p) => match p.path.segments.last() {
                            Some(segment) => segment.ident.to_string(),
                            None => continue,
                        },
                        _ => continue,
                    };
                    let type_id = item_id(&self.prefix, path, &type_name);
                    self.pending.push(Pending {
                        type_id,
                        trait_name,
                        span: span_of(i),
                    });
                }
                Item::Mod(m) => {
                    let content = match &m.content {
                        Some((_, content)) => content,
                        None => continue,
                    };
                    let name = m.ident.to_string();
                    let mut inner = path.to_vec();
                    inner.push(name);
                    let id = module_id(&self.prefix, &inner);
                    if self.module_ids.insert(id.clone()) {
                        self.element(&id);
                        let prefix = self.prefix.clone();
                        self.relationship(&prefix, "contains", &id);
                        let rust_path = rust_module_path(&self.crate_name, &inner);
                        self.fact("module", &id, &rust_path, span_of(m), None, None, "-");
                    }
                    self.items(content, &inner);
                }
                Item::Trait(t) => self.trait_item(t, path),
                _ => {}
            }
        }
    }

    fn type_item(&mut self, kind: &str, name: &str, span: Span, path: &[String]) {
        let id = item_id(&self.prefix, path, name);
        self.element(&id);
        let owner = owner_id(&self.prefix, path);
        self.relationship(&owner, "contains", &id);
        self.type_ids.insert(id.clone());
        let rust_path = format!("{}::{}", rust_module_path(&self.crate_name, path), name);
        self.fact(kind, &id, &rust_path, span, None, None, "-");
    }

    fn trait_item(&mut self, t: &syn::ItemTrait, path: &[String]) {
        let name = t.ident.to_string();
        let owner = owner_id(&self.prefix, path);
        let interface_id = item_id(&self.prefix, path, &name);
        let trait_path = format!("{}::{}", rust_module_path(&self.crate_name, path), name);
        self.element(&interface_id);
        self.relationship(&owner, "contains", &interface_id);
        self.trait_map.insert(name, interface_id.clone());
        self.fact(
            "trait",
            &interface_id,
            &trait_path,
            span_of(t),
            None,
            None,
            "-",
        );
        for member in &t.items {
            let method = match member {
                TraitItem::Method(m) => m,
                _ => continue,
            };
            let method_name = method.sig.ident.to_string();
            let function_id = identifier(&format!("{}__{}", interface_id, method_name));
            let invocation = if method.sig.asyncness.is_some() {
                "async"
            } else {
                "sync"
            };
            let detail = format!("{} {}", invocation, receiver(&method.sig));
            self.element(&function_id);
            self.relationship(&interface_id, "contains", &function_id);
            self.relationship(&interface_id, "exposes", &function_id);
            let rust_path = format!("{}::{}", trait_path, method_name);
            self.fact(
                "trait_function",
                &function_id,
                &rust_path,
                span_of(method),
                Some(&interface_id),
                None,
                &detail,
            );
        }
    }

    fn resolve(&mut self) {
        let pending = std::mem::take(&mut self.pending);
        for p in &pending {
            if !self.type_ids.contains(&p.type_id) {
                let _ = writeln!(
                    self.notices,
                    "notice\tRUST-R003\t{}\ttrait implementation target '{}' was not declared in recovered source",
                    p.type_id, p.type_id
                );
                continue;
            }
            let interface_id = match self.trait_map.get(&p.trait_name) {
                Some(id) => id.clone(),
                None => {
                    let _ = writeln!(
                        self.notices,
                        "notice\tRUST-R001\t{}\ttrait implementation references trait '{}' not resolved within recovered sources",
                        p.type_id, p.trait_name
                    );
                    continue;
                }
            };
            self.relationship(&p.type_id, "implements", &interface_id);
            let id = format!("{}__implements__{}", p.type_id, interface_id);
            let rust_path = format!("{} implements {}", p.type_id, p.trait_name);
            self.fact(
                "trait_implementation",
                &id,
                &rust_path,
                p.span,
                Some(&p.type_id),
                Some(&interface_id),
                "-",
            );
        }
    }

    fn duplicates(&self) -> Vec<&str> {
        self.element_order
            .iter()
            .filter(|id| self.element_ids[id.as_str()] > 1)
            .map(String::as_str)
            .collect()
    }
}

/// The `self` parameter: none, immutable, or mutable when `mut` is written
/// before `self`. (syn 1 reads `self: T` as a typed parameter.)
fn receiver(sig: &syn::Signature) -> &'static str {
    match sig.inputs.first() {
        Some(FnArg::Receiver(r)) => {
            if r.mutability.is_some() {
                "mutable"
            } else {
                "immutable"
            }
        }
        Some(FnArg::Typed(t)) => match t.pat.as_ref() {
            Pat::Ident(p) if p.ident == "self" => {
                if p.mutability.is_some() {
                    "mutable"
                } else {
                    "immutable"
                }
            }
            _ => "none",
        },
        None => "none",
    }
}

/// What to print for the file.
enum Mode {
    Facts { crate_name: String },
    TurbofishTypes,
}

fn run(mode: Mode, file: String) -> ExitCode {
    let text = match std::fs::read_to_string(&file) {
        Ok(text) => text,
        Err(error) => {
            eprintln!("failed to read {}: {}", file, error);
            return ExitCode::from(1);
        }
    };
    let parsed = match syn::parse_file(&text) {
        Ok(parsed) => parsed,
        Err(error) => {
            let at = error.span().start();
            eprintln!(
                "syn: {} at line {}, column {}",
                error,
                at.line,
                at.column + 1
            );
            return ExitCode::from(1);
        }
    };
    let crate_name = match mode {
        Mode::Facts { crate_name } => crate_name,
        Mode::TurbofishTypes => {
            return match turbofish::rewrite(&text, &parsed) {
                Ok((rewritten, count)) => {
                    let _ = std::io::stdout().lock().write_all(rewritten.as_bytes());
                    eprintln!("insertions: {}", count);
                    ExitCode::SUCCESS
                }
                Err(error) => {
                    eprintln!("turbofish: {}", error);
                    ExitCode::from(1)
                }
            };
        }
    };
    let mut recovery = Recovery::new(&crate_name);
    recovery.items(&parsed.items, &[]);
    recovery.resolve();
    let stdout = std::io::stdout();
    let mut lock = stdout.lock();
    let _ = lock.write_all(recovery.out.as_bytes());
    let _ = lock.write_all(recovery.notices.as_bytes());
    let duplicates = recovery.duplicates();
    if duplicates.is_empty() {
        ExitCode::SUCCESS
    } else {
        eprintln!("duplicate ids: {}", duplicates.join(" "));
        ExitCode::from(3)
    }
}

fn main() -> ExitCode {
    let mut args = std::env::args().skip(1);
    let mut crate_name = "probe".to_string();
    let mut turbofish_types = false;
    let mut file = None;
    while let Some(arg) = args.next() {
        if arg == "--turbofish-types" {
            turbofish_types = true;
        } else if arg == "--crate" {
            match args.next() {
                Some(name) => crate_name = name,
                None => file = None,
            }
        } else if file.is_none() {
            file = Some(arg);
        } else {
            file = None;
            break;
        }
    }
    let file = match file {
        Some(file) => file,
        None => {
            eprintln!("usage: rust-items [--crate NAME] FILE | --turbofish-types FILE");
            return ExitCode::from(2);
        }
    };
    let mode = if turbofish_types {
        Mode::TurbofishTypes
    } else {
        Mode::Facts { crate_name }
    };
    // syn descends recursively; deeply nested expressions need a large stack.
    let worker = std::thread::Builder::new()
        .stack_size(1 << 30)
        .spawn(move || run(mode, file))
        .expect("thread starts");
    worker.join().unwrap_or_else(|_| {
        eprintln!("syn: panicked");
        ExitCode::from(1)
    })
}
