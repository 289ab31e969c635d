// Uploads the chosen files one at a time, each as its own multipart POST, and
// shows each file's progress. The app answers with an empty reply; what it
// made of a file is shown on the phone.
(function () {
  "use strict";
  var form = document.getElementById("upload-form");
  var input = document.getElementById("file-input");
  var zone = document.getElementById("drop-zone");
  var list = document.getElementById("file-list");
  var button = document.getElementById("upload-button");
  var summary = document.getElementById("summary");
  var queue = [];
  var busy = false;

  function sizeText(bytes) {
    if (bytes < 1024) return bytes + " B";
    if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + " KB";
    return (bytes / 1024 / 1024).toFixed(1) + " MB";
  }

  function add(files) {
    for (var i = 0; i < files.length; i++) {
      var item = document.createElement("li");
      var name = document.createElement("span");
      name.className = "name";
      name.textContent = files[i].name + "（" + sizeText(files[i].size) + "）";
      var state = document.createElement("span");
      state.className = "state";
      state.textContent = "等待上传";
      var bar = document.createElement("progress");
      bar.max = 100;
      bar.value = 0;
      item.appendChild(name);
      item.appendChild(state);
      item.appendChild(bar);
      list.appendChild(item);
      queue.push({ file: files[i], item: item, state: state, bar: bar, result: null });
    }
    refresh();
  }

  function refresh() {
    var waiting = queue.filter(function (e) { return e.result === null; }).length;
    var sent = queue.filter(function (e) { return e.result === "done"; }).length;
    var failed = queue.filter(function (e) { return e.result === "failed"; }).length;
    button.disabled = busy || waiting === 0;
    if (queue.length === 0) summary.textContent = "尚未选择文件";
    else if (busy) summary.textContent = "正在上传…";
    else if (waiting > 0) summary.textContent = "已选择 " + waiting + " 个文件";
    else summary.textContent = "全部完成：已上传 " + sent + " 个，失败 " + failed + " 个";
    document.body.dataset.state = busy ? "uploading" : waiting > 0 ? "ready" : queue.length ? "done" : "empty";
  }

  function finish(entry, ok, text) {
    entry.result = ok ? "done" : "failed";
    entry.item.className = entry.result;
    entry.state.textContent = text;
    entry.bar.value = ok ? 100 : 0;
  }

  function next() {
    var entry = queue.filter(function (e) { return e.result === null; })[0];
    if (!entry) {
      busy = false;
      refresh();
      return;
    }
    var data = new FormData();
    data.append("file", entry.file, entry.file.name);
    var request = new XMLHttpRequest();
    request.open("POST", "/?action=addBook");
    request.upload.onprogress = function (event) {
      if (!event.lengthComputable) return;
      var percent = Math.floor((event.loaded / event.total) * 100);
      entry.bar.value = percent;
      entry.state.textContent = "上传中 " + percent + "%";
    };
    request.onload = function () {
      if (request.status === 200) finish(entry, true, "已上传");
      else if (request.status === 413) finish(entry, false, "文件过大");
      else finish(entry, false, "上传失败");
      next();
    };
    request.onerror = function () {
      finish(entry, false, "上传失败");
      next();
    };
    entry.state.textContent = "上传中 0%";
    request.send(data);
  }

  input.addEventListener("change", function () {
    add(input.files);
    input.value = "";
  });
  zone.addEventListener("dragover", function (event) {
    event.preventDefault();
    zone.classList.add("over");
  });
  zone.addEventListener("dragleave", function () { zone.classList.remove("over"); });
  zone.addEventListener("drop", function (event) {
    event.preventDefault();
    zone.classList.remove("over");
    add(event.dataTransfer.files);
  });
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    if (busy) return;
    busy = true;
    refresh();
    next();
  });
  refresh();
})();
