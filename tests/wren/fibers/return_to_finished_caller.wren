// b was called by a, then a was resumed by a transfer and ran to its end.
// When b ends, a cannot take its result back: b ends the run as a
// transferred-to fiber does, instead of resuming a finished fiber.
var b
var a = Fiber.new {
  b.call()
  System.print("a after call")
}
b = Fiber.new {
  a.transfer()
  System.print("b resumed")
}
a.call() // expect: a after call
System.print("main again") // expect: main again
System.print(b.isDone) // expect: false
b.transfer() // expect: b resumed
System.print("not reached")
