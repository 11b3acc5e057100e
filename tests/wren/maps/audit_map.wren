// Map methods and MapEntry.
var m = Map.new()
System.print(m.count) // expect: 0
System.print(m[1] = "one") // expect: one
System.print(m.containsKey(1)) // expect: true
System.print(m.containsKey(2)) // expect: false
m[null] = "nothing"
System.print(m.containsKey(null)) // expect: true
System.print(m[null]) // expect: nothing
System.print(m.remove(null)) // expect: nothing
System.print(m.containsKey(null)) // expect: false
System.print(m.remove("missing")) // expect: null
m.clear()
System.print(m.isEmpty) // expect: true

// A key stored as null value is still contained.
m["k"] = null
System.print(m.containsKey("k")) // expect: true
System.print(m.count) // expect: 1

// Numbers compare by value: 1 and 1.0 are one key; -0 and 0 are two.
var nums = {1: "a"}
nums[1.0] = "b"
System.print(nums.count) // expect: 1
System.print(nums[1]) // expect: b
nums[0] = "zero"
System.print(nums[-0]) // expect: null

// Ranges and strings as keys compare by value.
var rk = {}
rk[1..3] = "inc"
rk[1...3] = "exc"
System.print(rk[1..3]) // expect: inc
System.print(rk[1...3]) // expect: exc
var sk = {}
sk["ab"] = 1
System.print(sk["a" + "b"]) // expect: 1

// Classes as keys compare by identity.
class A {}
class B {}
var ck = {A: "a", B: "b"}
System.print(ck[A]) // expect: a
System.print(ck[B]) // expect: b

// keys and values are sequences in matching order.
var big = {}
for (i in 1..20) big["k%(i)"] = i
var keys = big.keys.toList
var values = big.values.toList
var matches = true
for (i in 0...keys.count) if (big[keys[i]] != values[i]) matches = false
System.print(matches) // expect: true
System.print(keys.count) // expect: 20
System.print(big.keys is Sequence) // expect: true
System.print(big.values.count) // expect: 20

// Iteration protocol and MapEntry.
System.print({}.iterate(null)) // expect: false
var one = {"x": 9}
var it = one.iterate(null)
System.print(it is Num) // expect: true
var entry = one.iteratorValue(it)
System.print(entry.key) // expect: x
System.print(entry.value) // expect: 9
System.print(entry is MapEntry) // expect: true
System.print(one.iterate(it)) // expect: false

// Sequence methods over a map see entries.
var scores = {"a": 1}
System.print(scores.map {|e| "%(e.key)=%(e.value)" }.toList) // expect: [a=1]
System.print(scores.count {|e| e.value > 0 }) // expect: 1
System.print(scores.toList[0].key) // expect: a

// toString.
System.print({1: [2, 3]}) // expect: {1: [2, 3]}
System.print({"a": {"b": null}}) // expect: {a: {b: null}}
System.print({(1..2): true}) // expect: {1..2: true}

// Errors.
var cases = [
  Fn.new { {}.containsKey([]) },
  Fn.new { {}.remove({}) },
  Fn.new { {}[Fn.new {}] = 1 },
  Fn.new { {}[Fiber.current] },
]
for (fn in cases) System.print(Fiber.new(fn).try())
// expect: Key must be a value type.
// expect: Key must be a value type.
// expect: Key must be a value type.
// expect: Key must be a value type.

// Number keys: distinct doubles stay distinct, large and fractional keys
// hash fine, and removing every key leaves an empty, iterable map.
var nk = {}
nk[0.1 + 0.2] = "sum"
nk[0.3] = "literal"
System.print(nk.count) // expect: 2
nk[4294967296] = "2^32"
nk[0] = "zero"
System.print(nk[4294967296] + nk[0]) // expect: 2^32zero
nk[1e300] = "big"
nk[-1e300] = "neg"
System.print(nk[1e300] + nk[-1e300]) // expect: bigneg
var halves = {}
for (i in 0...2000) halves[i * 0.5] = i
var allFound = true
for (i in 0...2000) if (halves[i * 0.5] != i) allFound = false
System.print(allFound) // expect: true
for (i in 0...2000) halves.remove(i * 0.5)
System.print(halves.count) // expect: 0
for (e in halves) System.print("never")
halves[1] = "again"
System.print(halves) // expect: {1: again}
