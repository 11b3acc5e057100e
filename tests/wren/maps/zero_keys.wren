// 0 and -0 are two keys; each finds only itself.
var map = {0: 1.5}
System.print(map[-0]) // expect: null
System.print(map[0]) // expect: 1.5
System.print(map.containsKey(-0)) // expect: false

map[-0] = "negative"
System.print(map.count) // expect: 2
System.print(map[0]) // expect: 1.5
System.print(map[-0]) // expect: negative
System.print(map.remove(-0)) // expect: negative
System.print(map.count) // expect: 1

var literal = {-0: "a", 0: "b"}
System.print(literal.count) // expect: 2
System.print(literal[-0]) // expect: a

// A computed -0 is the same key as the literal one.
System.print(literal[0 * -1]) // expect: a

// NaN keys are still found again.
var nan = 0 / 0
var nanMap = {nan: "nan"}
System.print(nanMap[0 / 0]) // expect: nan
