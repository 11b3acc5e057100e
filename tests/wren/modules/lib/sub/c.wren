import "./lib/a" for A
var C = "c sees " + A
