// A fiber that transfers to itself before anything else has run in it goes
// on in itself: the transfer returns the value it was given, and the
// parameter bound by the first call or transfer keeps its value.
var main = Fiber.current

var called = Fiber.new {|x|
  var y = Fiber.current.transfer(1)
  System.print([x, y])
}
called.call(2) // expect: [2, 1]

var withoutValue = Fiber.new {|x|
  var y = Fiber.current.transfer()
  System.print([x, y])
}
withoutValue.call("a") // expect: [a, null]

var startedWithoutValue = Fiber.new {|x|
  var y = Fiber.current.transfer(3)
  return [x, y]
}
System.print(startedWithoutValue.call()) // expect: [null, 3]

var noParameter = Fiber.new {
  var y = Fiber.current.transfer(5)
  return y
}
System.print(noParameter.call(9)) // expect: 5

var tried = Fiber.new {|x|
  var y = Fiber.current.transfer(x * 2)
  Fiber.abort("failed with %(y)")
}
System.print(tried.try(4)) // expect: failed with 8

var transferred = Fiber.new {|x|
  var y = Fiber.current.transfer("again")
  main.transfer([x, y])
}
System.print(transferred.transfer("first")) // expect: [first, again]

// Several times, then a yield back to the caller and a resume.
var repeated = Fiber.new {|x|
  var a = Fiber.current.transfer(x + 1)
  var b = Fiber.current.transfer(a + 1)
  var c = Fiber.yield(b)
  var d = Fiber.current.transfer()
  return [x, a, b, c, d]
}
System.print(repeated.call(10)) // expect: 12
System.print(repeated.call(20)) // expect: [10, 11, 12, 20, null]
System.print(repeated.isDone) // expect: true

// Calling itself is an error the caller of try() gets; transferError to
// itself raises the error right there.
var callsItself = Fiber.new {|x| Fiber.current.call(x) }
System.print(callsItself.try(1)) // expect: Fiber has already been called.
var triesItself = Fiber.new {|x| Fiber.current.try() }
System.print(triesItself.try(1)) // expect: Fiber has already been called.
var failsItself = Fiber.new {|x| Fiber.current.transferError(x) }
System.print(failsItself.try("bad")) // expect: bad
