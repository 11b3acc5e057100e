// c was called by b under try, then b was resumed by a transfer and failed.
// c's own error cannot be caught by the failed b: it is reported as
// uncaught instead of running b on.
var main = Fiber.current
var c
var b = Fiber.new {
  c.try()
  Fiber.abort("b fails")
}
c = Fiber.new {
  b.transfer()
  Fiber.abort("c fails") // expect runtime error: c fails
}
System.print(Fiber.new { b.call() }.try()) // expect: b fails
c.transfer()
System.print("not reached")
