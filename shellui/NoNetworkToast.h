// NoNetworkToast is what the user is told when a page or a request finds no
// network: every indicator on the key window is hidden and "无网络连接" shows
// for 1 second. install() hands it to Commons, which the layers below the app
// ask; the entry point (and any host of the app's screens) calls it at start.
#pragma once

class NoNetworkToast {
public:
    static void show();
    static void install();
};
