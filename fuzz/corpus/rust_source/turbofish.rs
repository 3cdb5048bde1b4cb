#! [allow(dead_code)] pub struct S<T> { pub a: T }
pub fn f(s: S<u8>, v: &[Vec<u8>]) -> u8 {
    let m: BTreeMap::<Vec::<u8>, usize> = BTreeMap::new();
    let w = v.iter().cloned().collect::<Vec::<Vec::<u8>>>();
    if let S::<u8> { a } = s { a } else { match s { S::<u8> { a } => a } }
}
pub fn g<T>() -> impl Fn(&Option::<T>) -> bool { |o| o.is_some() }
pub fn h() -> u8 { let x = 1 ; x }
