var name = "world"
System.print("hello %(name)!") // expect: hello world!
System.print("%(1 + 2) and %(3 * 4)") // expect: 3 and 12
System.print("%("nested %("deep %(1 + 1)")")") // expect: nested deep 2
System.print("list %([1, 2])") // expect: list [1, 2]
System.print("call %(name.count)") // expect: call 5
System.print("%(true)%(null)") // expect: truenull

class Custom {
  construct new() {}
  toString { "custom!" }
}
System.print("obj: %(Custom.new())") // expect: obj: custom!

// Interpolated expressions can contain strings, maps and functions.
System.print("%({"k": "v"}["k"])") // expect: v
System.print("%(Fn.new { "in fn" }.call())") // expect: in fn
System.print("a%("")b") // expect: ab

// Numbers read as their toString gives them.
System.print("%(0/0) %(1/0) %(-1/0) %(-0) %(1.5) %(1e20) %(123456789012345) %(-42)")
// expect: nan infinity -infinity -0 1.5 1e+20 1.2345678901234e+14 -42

// More parts than a call takes arguments, each toString called once, in order.
var Calls = []
class Counted {
  construct new(n) { _n = n }
  toString {
    Calls.add(_n)
    return "<%(_n)>"
  }
}
System.print("%(1)%(2)%(3)%(4)%(5)%(6)%(7)%(8)%(9)|%(10)%(11)%(12)%(13)%(14)%(15)%(16)%(17)%(Counted.new(18))%(Counted.new(19))")
// expect: 123456789|1011121314151617<18><19>
System.print(Calls) // expect: [18, 19]
