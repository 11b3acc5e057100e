import "../a" for A
var C = "c sees " + A
