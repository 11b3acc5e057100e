// Resuming and yielding in every combination the interpreter switches
// itself, and the cases it leaves to the primitives.

// Values in both directions, with and without an argument.
var echo = Fiber.new {|first|
  var got = first
  while (true) got = Fiber.yield(got == null ? "nothing" : got * 2)
}
System.print(echo.call(1)) // expect: 2
System.print(echo.call()) // expect: nothing
System.print(echo.call(5)) // expect: 10
System.print(echo.call(null)) // expect: nothing
System.print(echo.isDone) // expect: false

// A fiber that yields without a value gives null to its caller; a finished
// fiber gives its return value and is done.
var steps = Fiber.new {
  Fiber.yield()
  Fiber.yield(7)
  return "end"
}
System.print(steps.call()) // expect: null
System.print(steps.call()) // expect: 7
System.print(steps.call()) // expect: end
System.print(steps.isDone) // expect: true
System.print(Fiber.new { steps.call() }.try()) // expect: Cannot call a finished fiber.

// Fibers several levels deep yield only to their own caller.
var inner = Fiber.new {
  Fiber.yield("inner 1")
  Fiber.yield("inner 2")
}
var outer = Fiber.new {
  Fiber.yield("outer got " + inner.call())
  Fiber.yield("outer got " + inner.call())
  Fiber.yield("outer done")
}
System.print(outer.call()) // expect: outer got inner 1
System.print(outer.call()) // expect: outer got inner 2
System.print(outer.call()) // expect: outer done

// A fiber cannot be resumed while it is running or waiting for another.
var self
self = Fiber.new { self.call() }
System.print(self.try()) // expect: Fiber has already been called.
var waiting
var callee = Fiber.new { waiting.call() }
waiting = Fiber.new { callee.call() }
System.print(Fiber.new { waiting.call() }.try()) // expect: Fiber has already been called.

// A fiber run with try() that yields can be resumed with call(); an error
// after the resume goes to the fiber that resumed it.
var risky = Fiber.new {
  Fiber.yield("first")
  Fiber.abort("broke")
}
System.print(risky.try()) // expect: first
System.print(Fiber.new { risky.call() }.try()) // expect: broke
System.print(risky.error) // expect: broke
System.print(Fiber.new { risky.call() }.try()) // expect: Cannot call an aborted fiber.

// Locals and temporaries survive many switches, also across a stack that
// grows while the fiber is suspended.
var deep
deep = Fn.new {|n|
  if (n == 0) return Fiber.yield(0)
  var local = n
  var below = deep.call(n - 1)
  return local + below
}
var grower = Fiber.new { deep.call(200) }
System.print(grower.call()) // expect: 0
System.print(grower.call(1000)) // expect: 21100
var sum = 0
var counter = Fiber.new {
  for (i in 1..1000) Fiber.yield([i, "s%(i)"])
}
while (true) {
  var pair = counter.call()
  if (counter.isDone) break
  sum = sum + pair[0] + pair[1].count
}
System.print(sum) // expect: 504393

// while (true) leaves only by break or return.
var n = 0
while (true) {
  n = n + 1
  if (n == 3) break
}
System.print(n) // expect: 3
var firstOver = Fn.new {|limit|
  var i = 0
  while ((true)) {
    i = i + 1
    if (i * i > limit) return i
  }
}
System.print(firstOver.call(50)) // expect: 8
