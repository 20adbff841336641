// Runs before main: the data folder on the browser's persistent store, loaded before the game reads it,
// and the hooks the page and its tests read.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  FS.mkdir("/data");
  FS.mkdir("/cache");
  FS.mount(IDBFS, {}, "/data");
  addRunDependency("skyhop-data");
  FS.syncfs(true, function(err) {
    if (err) console.warn("skyhop: the saved data could not be read: " + err);
    // What the page found saved from an earlier visit (the tests read it).
    Module.skyhopSavedFiles = FS.readdir("/data").filter(function(n) { return n !== "." && n !== ".."; });
    removeRunDependency("skyhop-data");
  });
  // Each change under /data is counted; the frame after it saves the folder (WebPlatform::Frame).
  var counted = function(name, pathOf) {
    var original = FS[name];
    FS[name] = function() {
      var path = pathOf.apply(null, arguments);
      if (typeof path === "string" && path.indexOf("/data") === 0) Module.skyhopWrites = (Module.skyhopWrites || 0) + 1;
      return original.apply(this, arguments);
    };
  };
  counted("write", function(stream) { return stream && stream.path; });
  counted("rename", function(from) { return from; });
  counted("unlink", function(path) { return path; });
  counted("mkdir", function(path) { return path; });
  counted("rmdir", function(path) { return path; });
});

Module.skyhopFrames = 0;
Module.skyhopScene = "";
Module.skyhopFrame = function(frames, scene) {
  if (Module.skyhopFirstFrameMs === undefined) {
    // From the start of the page's navigation: download, compile and start-up included.
    if (Module.setStatus) Module.setStatus("");
    Module.skyhopFirstFrameMs = Math.round(performance.now());
  }
  Module.skyhopFrames = frames;
  Module.skyhopScene = scene;
};
