// What a page would do, had it a browser of the old protocol: open under its
// key and send one XML command per frame. Kept for reading; see index.html.
"use strict";

function pageAddress(key) {
    return "ws://" + location.host + "/ws/" + encodeURIComponent(key);
}

function commandText(cmd, args) {
    var text = "<command cmd=\"" + cmd + "\"";
    Object.keys(args || {}).forEach(function (name) {
        text += " " + name + "=\"" + String(args[name]).replace(/&/g, "&amp;")
            .replace(/"/g, "&quot;").replace(/</g, "&lt;") + "\"";
    });
    return text + "/>";
}

function openPage(key, onReply) {
    var socket = new WebSocket(pageAddress(key));
    socket.onmessage = function (event) {
        onReply(JSON.parse(event.data));
    };
    return {
        send: function (cmd, args) {
            socket.send(commandText(cmd, args));
        }
    };
}
