// Fibers start with a stack as large as their function needs; fibers of
// small and large functions made in turn, with many collected between them,
// each keep every slot they use.
var Small = Fn.new {|x| Fiber.yield(x + 1) }
var Large = Fn.new {|x|
  var a = x + 1
  var b = a + 1
  var c = b + 1
  var d = c + 1
  var e = d + 1
  var f = e + 1
  var g = f + 1
  var h = g + 1
  var i = h + 1
  var j = i + 1
  Fiber.yield([a, b, c, d, e, f, g, h, i, j, [x, x, x, x, x, x, x, x]].count)
  return a + b + c + d + e + f + g + h + i + j
}
var total = 0
for (round in 1..2000) {
  var small = Fiber.new(Small)
  var large = Fiber.new(Large)
  total = total + small.call(round) + large.call(round) + large.call()
  // Garbage so that collections run and put the fibers back in the pool.
  for (k in 1..20) "%(k) %(round)"
}
System.print(total) // expect: 22145000
// A fiber whose stack grows past its first size by calls keeps its values.
var deep
deep = Fn.new {|n| n == 0 ? 0 : n + deep.call(n - 1) }
System.print(Fiber.new { deep.call(200) }.call()) // expect: 20100
