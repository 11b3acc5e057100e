// join with a separator that is not a string fails as soon as the separator
// is needed, with the error of adding it to a string.
System.print([].join(3)) // expect: 
System.print([1].join(3)) // expect: 1
System.print((1..1).join(null)) // expect: 1
System.print(Fiber.new { [1, 2].join(3) }.try()) // expect: Right operand must be a string.
System.print(Fiber.new { (1..3).join(false) }.try()) // expect: Right operand must be a string.
System.print(Fiber.new { "ab".join(1) }.try()) // expect: Right operand must be a string.

// A toString that does not give a string fails the same way.
class Odd {
  construct new() {}
  toString { 7 }
}
System.print(Fiber.new { [Odd.new()].join() }.try()) // expect: Right operand must be a string.

"abc".join([]) // expect runtime error: Right operand must be a string.
