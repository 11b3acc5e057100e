// A part of an interpolation whose own toString does not give a string fails
// as adding it to a string does, before the parts after it are evaluated;
// plain numbers and strings are still written as they are.
var Seen = []
class Gives {
  construct new(value) { _value = value }
  toString { _value }
}
class Later {
  static mark { Seen.add("later") }
}
for (value in [1, null, false, [2]]) {
  System.print(Fiber.new { "a%(Gives.new(value))%(Later.mark)" }.try())
}
// expect: Right operand must be a string.
// expect: Right operand must be a string.
// expect: Right operand must be a string.
// expect: Right operand must be a string.
System.print(Seen) // expect: []
System.print("%(1)%(Gives.new("two"))%(3.5)") // expect: 1two3.5

"%(Gives.new(1))" // expect runtime error: Right operand must be a string.
