// Runtime error texts of the core library not pinned elsewhere, caught with
// Fiber.try, and numbers too small to hold, which are no error.
import "meta" for Meta

var root = Fiber.current
var finished = Fiber.new {}
finished.call()
var aborted = Fiber.new { Fiber.abort("no") }
aborted.try()

var cases = [
  [Fn.new { Num.fromString("1e400") }, "Number literal is too large."],
  [Fn.new { Num.fromString("-1e400") }, "Number literal is too large."],
  [Fn.new { [1, 2].join(3) }, "Right operand must be a string."],
  [Fn.new { [2, 1].sort(3) }, "Comparer must be a function."],
  [Fn.new { "abc".iterate("x") }, "Iterator must be a number."],
  [Fn.new { [1].iterate(0.5) }, "Iterator must be an integer."],
  [Fn.new { {1: 2}.iteratorValue(3) }, "Invalid map iterator."],
  [Fn.new { {1: 2}.iterate(1.5) }, "Iterator must be an integer."],
  [Fn.new { [1].iteratorValue(5) }, "Iterator out of bounds."],
  [Fn.new { "abc".iteratorValue(-9) }, "Iterator out of bounds."],
  [Fn.new { 1.min("a") }, "Other value must be a number."],
  [Fn.new { 1.max(null) }, "Other value must be a number."],
  [Fn.new { root.call() }, "Cannot call root fiber."],
  [Fn.new { finished.transfer() }, "Cannot transfer to a finished fiber."],
  [Fn.new { aborted.try() }, "Cannot try an aborted fiber."],
  [Fn.new { Meta.getModuleVariables(1) }, "Module name must be a string."],
  [Fn.new { Meta.getModuleVariables("no such module") }, "Could not find a module named 'no such module'."],
  [Fn.new { Meta.eval(1) }, "Source code must be a string."],
  [Fn.new { Meta.eval("{") }, "Could not compile source code."],
  [Fn.new { Meta.compileExpression(null) }, "Source code must be a string."]
]
var failures = 0
for (entry in cases) {
  var error = Fiber.new(entry[0]).try()
  if (error != entry[1]) {
    System.print("expected \"%(entry[1])\", got \"%(error)\"")
    failures = failures + 1
  }
}
System.print("%(cases.count - failures) of %(cases.count)") // expect: 20 of 20

// strtod calls underflow a range error; it is a number, not "too large".
System.print(Num.fromString("1e-400")) // expect: 0
System.print(Num.fromString("-1e-400") == 0) // expect: true
System.print(Num.fromString("5e-324") > 0) // expect: true
System.print(1e-400) // expect: 0
System.print(4.9406564584124654e-324 > 0) // expect: true
