pub const C: &str =
"x"x
"x"x
;
