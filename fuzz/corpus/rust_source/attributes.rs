// c
#!
[allow(x)]
fn main() { let _ = <Vec::<u8>>::new().len(); }
