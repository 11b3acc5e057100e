// Relative imports from modules in nested folders start from the folder of
// each importing module, and modules are named by their paths.
import "./lib/nested/outer" for Outer
// expect: loading b
System.print(Outer) // expect: outer with inner with sibling and hello from b
import "./lib/nested/deeper/inner" for Inner
System.print(Inner) // expect: inner with sibling
import "./lib/nested/deeper/failing"
// expect exit: 70
// expect stderr: String does not implement 'missing'.
// expect stderr: [./modules/lib/nested/deeper/failing line 3] in (script)
// expect stderr: [./modules/nested_folders line 8] in (script)
