// Methods are selected by name and number of arguments.
class Over {
  construct new() {}
  f { "getter" }
  f() { "f()" }
  f(a) { "f(%(a))" }
  f(a, b) { "f(%(a), %(b))" }
  f=(v) { "setter %(v)" }
  [i] { "get %(i)" }
  [i, j] { "get %(i) %(j)" }
  [i]=(v) { "set %(i) %(v)" }
  [i, j]=(v) { "set %(i) %(j) %(v)" }
  -(o) { "minus %(o)" }
  - { "negate" }
  ! { "not" }
  ~ { "tilde" }
  ==(o) { "eq %(o)" }
  !=(o) { "ne %(o)" }
  <(o) { "lt" }
  >(o) { "gt" }
  <=(o) { "le" }
  >=(o) { "ge" }
  ..(o) { "range %(o)" }
  ...(o) { "xrange %(o)" }
  &(o) { "and" }
  |(o) { "or" }
  ^(o) { "xor" }
  <<(o) { "shl" }
  >>(o) { "shr" }
  %(o) { "mod" }
  *(o) { "mul" }
  /(o) { "div" }
  +(o) { "plus" }
}

var o = Over.new()
System.print(o.f) // expect: getter
System.print(o.f()) // expect: f()
System.print(o.f(1)) // expect: f(1)
System.print(o.f(1, 2)) // expect: f(1, 2)
System.print(o.f = 3) // expect: setter 3
System.print(o[1]) // expect: get 1
System.print(o[1, 2]) // expect: get 1 2
System.print(o[1] = 3) // expect: set 1 3
System.print(o[1, 2] = 3) // expect: set 1 2 3
System.print(o - 1) // expect: minus 1
System.print(-o) // expect: negate
System.print(!o) // expect: not
System.print(~o) // expect: tilde
System.print(o == 1) // expect: eq 1
System.print(o != 1) // expect: ne 1
System.print(o < 1) // expect: lt
System.print(o > 1) // expect: gt
System.print(o <= 1) // expect: le
System.print(o >= 1) // expect: ge
System.print(o..1) // expect: range 1
System.print(o...1) // expect: xrange 1
System.print(o & 1) // expect: and
System.print(o | 1) // expect: or
System.print(o ^ 1) // expect: xor
System.print(o << 1) // expect: shl
System.print(o >> 1) // expect: shr
System.print(o % 1) // expect: mod
System.print(o * 1) // expect: mul
System.print(o / 1) // expect: div
System.print(o + 1) // expect: plus

// Calling with the wrong arity names the full signature.
var e = Fiber.new { o.f(1, 2, 3) }.try()
System.print(e) // expect: Over does not implement 'f(_,_,_)'.
e = Fiber.new { Over.f }.try()
System.print(e) // expect: Over metaclass does not implement 'f'.
e = Fiber.new { o.g = 1 }.try()
System.print(e) // expect: Over does not implement 'g=(_)'.
e = Fiber.new { o[1, 2, 3] }.try()
System.print(e) // expect: Over does not implement '[_,_,_]'.

// Return without a value returns null; a block body's value is not returned.
class R {
  static a() {
    return
  }
  static b() {
    1
  }
  static c() { 2 }
}
System.print(R.a()) // expect: null
System.print(R.b()) // expect: null
System.print(R.c()) // expect: 2

// Object methods available everywhere.
System.print(o.toString) // expect: instance of Over
System.print(Object.same(o, o)) // expect: true
System.print(Object.same(1, 1.0)) // expect: true
System.print(Object.same("a", "a")) // expect: true
System.print(Object.same([], [])) // expect: false
