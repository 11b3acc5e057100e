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

// A range of a string keeps every byte it covers: the bytes of a sequence
// cut short stay, while a valid code point is still taken whole from its
// first byte and not again for the bytes after it.
System.print("\xe2\x82"[0..-1].bytes.toList) // expect: [226, 130]
System.print("a\xe2\x82b"[1..-1].bytes.toList) // expect: [226, 130, 98]
System.print("\xe2\x82\xe2\x82\xac"[0..-1].bytes.toList) // expect: [226, 130, 226, 130, 172]
System.print("a\x80"[0..1].bytes.toList) // expect: [97, 128]
System.print("\xe2\x82b"[-1..0].bytes.toList) // expect: [98, 130, 226]
System.print("a\u20acb"[0..1]) // expect: a€
System.print("a\u20acb"[2..4]) // expect: b
// Trimming keeps them too.
System.print(" \xe2\x82".trimStart().bytes.toList) // expect: [226, 130]
System.print("\xe2\x82 ".trimEnd().bytes.toList) // expect: [226, 130]
System.print(" \xe2\x82b\xe2\x82 ".trim().bytes.toList) // expect: [226, 130, 98, 226, 130]
System.print("x\u20ac \u20ac".trim("\u20ac ")) // expect: x
