import "./lib/runtime_failure" // expect: before failure
// expect exit: 70
// expect stderr: Null does not implement 'fail()'.
// expect stderr: [./modules/lib/runtime_failure line 2] in (script)
// expect stderr: [./modules/runtime_error_in_import line 1] in (script)
