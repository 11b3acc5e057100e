// Runaway recursion and sizes a script asks for end in a runtime error of
// that script, never a crash of the program.
var recurse
recurse = Fn.new {|n| recurse.call(n + 1) }

var cases = [
  Fn.new { recurse.call(0) },
  Fn.new { (0..1e10).toList },
  Fn.new { List.filled(1e12, 0) },
  Fn.new { List.filled(2e9, 0) },
  Fn.new { (1..1/0).toList }
]
for (body in cases) System.print(Fiber.new(body).try())
// expect: Stack overflow.
// expect: Out of memory.
// expect: Size is too large.
// expect: Out of memory.
// expect: Out of memory.

// The fiber that overflowed is done; the program carries on.
System.print(recurse is Fn) // expect: true

// Ranges still turn into the lists their iteration gives.
System.print((1..5).toList) // expect: [1, 2, 3, 4, 5]
System.print((5..1).toList) // expect: [5, 4, 3, 2, 1]
System.print((1...5).toList) // expect: [1, 2, 3, 4]
System.print((5...1).toList) // expect: [5, 4, 3, 2]
System.print((1.5..4).toList) // expect: [1.5, 2.5, 3.5]
System.print((3...3).toList) // expect: []
System.print((3..3).toList) // expect: [3]
