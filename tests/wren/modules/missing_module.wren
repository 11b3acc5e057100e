import "./lib/does_not_exist" for Nothing // expect runtime error: Could not load module './modules/lib/does_not_exist'.
