// Invalid UTF-8: a sequence cut short, with the continuation bytes it has,
// counts as one code point (-1); a byte that starts nothing counts alone.
System.print("\xe2\x82".codePoints.toList) // expect: [-1]
System.print("\xe2\x82".count) // expect: 1
System.print("\xf0\x9f\x98".codePoints.toList) // expect: [-1]
System.print("\xe2\x82a".codePoints.toList) // expect: [-1, 97]
System.print("a\xe2\x82b".count) // expect: 3
System.print("\xe2a".codePoints.toList) // expect: [-1, 97]
System.print("\xff\xfe".codePoints.toList) // expect: [-1, -1]
System.print("\x82".codePoints.toList) // expect: [-1]

// Valid sequences are unchanged.
System.print("a\u20acb".codePoints.toList) // expect: [97, 8364, 98]
System.print("\U0001F600".count) // expect: 1

// Iterating the string itself walks the same code points.
var pieces = []
for (c in "\xe2\x82z") pieces.add(c.bytes.count)
System.print(pieces) // expect: [1, 1]
