import "./lib/b" for Nope // expect runtime error: Could not find a variable named 'Nope' in module './modules/lib/b'.
// expect: loading b
