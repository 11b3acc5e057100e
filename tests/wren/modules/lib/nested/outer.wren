import "./deeper/inner" for Inner
import "../b" for Helper
var Outer = "outer with " + Inner + " and " + Helper.greet()
