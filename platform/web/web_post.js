// platform/web: lets the page side see whether the module is waiting inside an event (a
// message box is open) and learn when that event has finished.
Module['asyncifySuspended'] = function () { return !!Asyncify.currData; };
Module['asyncifyDone'] = function () { return Asyncify.whenDone(); };
