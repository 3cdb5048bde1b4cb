#!/usr/bin/env run
//! Crate docs.
#![allow(dead_code)]
use std::fmt;

/// A point.
#[derive(Debug)]
pub struct Point<T> where T: Copy { pub x: Vec::<T>, y: T }

pub enum Shape { Dot(Point<u8>), Line { a: u8, b: u8 } }

pub trait Area { fn area(&self) -> f64; async fn load(&mut self); }

impl<T: Copy> Area for Point<T> { fn area(&self) -> f64 { 0.0 } async fn load(&mut self) {} }
impl !Send for Shape {}

pub mod inner {
    pub fn f(x: u8, y: u8) -> bool { x<y && S::<u8>{a:1}.a == 1 }
    const N: usize = [0u8; 4].len();
    macro_rules! m { ($x:expr) => { $x } }
}
mod outer;
pub static S: &str = r#"raw "string""#;
