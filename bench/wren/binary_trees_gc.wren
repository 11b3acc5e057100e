// Collection-heavy: the trees of binary_trees.wren, with a full collection
// asked for (System.gc()) after every few trees. A long-lived tree and the
// trees of the current round stay reachable, so each collection marks and
// sweeps a large heap of which a good part survives.
class Tree {
  construct new(item, depth) {
    _item = item
    if (depth > 0) {
      var item2 = item + item
      depth = depth - 1
      _left = Tree.new(item2 - 1, depth)
      _right = Tree.new(item2, depth)
    }
  }
  check {
    if (_left == null) return _item
    return _item + _left.check - _right.check
  }
}

var minDepth = 4
var maxDepth = 12
var stretchDepth = maxDepth + 1

var start = System.clock
System.print("stretch tree of depth %(stretchDepth) check: " +
    "%(Tree.new(0, stretchDepth).check)")
System.gc()

var longLivedTree = Tree.new(0, maxDepth)
var iterations = 1
for (d in 0...maxDepth) iterations = iterations * 2

var collections = 0
var depth = minDepth
while (depth < stretchDepth) {
  var check = 0
  var kept = []
  for (i in 1..iterations) {
    var tree = Tree.new(i, depth)
    check = check + tree.check + Tree.new(-i, depth).check
    if (i % 8 == 0) kept.add(tree)
    if (i % 16 == 0) {
      System.gc()
      collections = collections + 1
    }
  }
  System.print("%(iterations * 2) trees of depth %(depth) check: %(check)")
  iterations = iterations / 4
  depth = depth + 2
}
System.print("long lived tree of depth %(maxDepth) check: %(longLivedTree.check)")
System.print("%(collections) full collections")
System.print("elapsed: %(System.clock - start)")
