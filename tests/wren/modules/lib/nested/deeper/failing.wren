// Fails on import: the trace names this module by its path.
var Ready = "ready"
Ready.missing
