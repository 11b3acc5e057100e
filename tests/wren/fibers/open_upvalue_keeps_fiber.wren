// The main fiber below is reached only through the open upvalue of the
// closure that f runs: a collection must not free it.
{
  var main = Fiber.current
  var f = Fiber.new {|v|
    List.filled(2000000, 0) // enough to make the collector run
    main.transfer("x")
  }
  System.print(f.transfer(6)) // expect: x
  System.print("after") // expect: after
}
