import "random" for Random

// int() is a whole number from 0 up to, not including, 2^32.
var random = Random.new(12345)
var ok = true
for (i in 1..1000) {
  var n = random.int()
  if (!n.isInteger || n < 0 || n >= 4294967296) ok = false
}
System.print(ok) // expect: true

// It draws one word of the generator: float() is built from two.
var a = Random.new(7)
var b = Random.new(7)
System.print(a.int() == (b.float() * 4294967296).floor) // expect: true

// Seeded, it is reproducible.
System.print(Random.new(99).int() == Random.new(99).int()) // expect: true
