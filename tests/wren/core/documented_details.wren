// Details of the core library and of name resolution as Wren 0.4
// documents them.
import "meta" for Meta

// Inside a method a lowercase name that is not one of the method's own
// variables calls a method on this, even when a block around the class
// declares a variable of that name.
{
  var size = "outer"
  class Box {
    construct new() {}
    size { "method" }
    describe { size }
    withLocal {
      var size = "local"
      return size
    }
    inClosure { Fn.new { size }.call() }
  }
  System.print(Box.new().describe) // expect: method
  System.print(Box.new().withLocal) // expect: local
  System.print(Box.new().inClosure) // expect: method
  System.print(size) // expect: outer
}

// Strings: a byte offset inside a UTF-8 sequence, or bytes that are not
// valid UTF-8, give the single raw byte.
var text = "a\u00e9\xff\xe2\x82"
System.print(text[2].bytes.toList) // expect: [169]
System.print(text[3].bytes.toList) // expect: [255]
System.print(text[4].bytes.toList) // expect: [226]
var parts = []
for (c in text) parts.add(c.bytes.toList)
System.print(parts) // expect: [[97], [195, 169], [255], [226]]
System.print(text.count) // expect: 4

// A NaN map key can be read back and removed, and is one key.
var nan = 0 / 0
var map = {}
map[nan] = 1
map[nan] = 2
map[-nan] = 3
System.print(map.count) // expect: 1
System.print(map[nan]) // expect: 3
System.print(map.containsKey(nan)) // expect: true
System.print(map.remove(nan)) // expect: 3
System.print(map.count) // expect: 0

// A function prints as <fn>.
System.print(Fn.new { 1 }) // expect: <fn>
System.print(Fn.new {|a, b| a }.toString) // expect: <fn>

// Meta finds a module by the name it was given.
System.print(Meta.getModuleVariables("./core/documented_details").contains("Meta")) // expect: true
