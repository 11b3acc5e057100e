import "../sibling" for Sibling
var Inner = "inner with " + Sibling
