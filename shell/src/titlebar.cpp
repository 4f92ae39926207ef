#include "titlebar.h"

namespace velvaro {

// Runs at document start in every top-level document of main. The guard keeps a second evaluation
// in the same document from adding a second strip and bar; nothing here uses timers.
const std::string_view TITLEBAR_SCRIPT = R"JS(
(function () {
  if (window.__vxTitlebarInjected) return;
  window.__vxTitlebarInjected = true;

  var STRIP_STYLE = 'position:fixed;top:0;left:0;right:0;height:8px;z-index:2147483646;';
  var BAR_STYLE = 'position:fixed;top:0;right:0;height:32px;display:flex;z-index:2147483647;';
  var BUTTON_STYLE = 'width:42px;height:100%;display:flex;align-items:center;justify-content:center;' +
    'cursor:default;color:#3f3f3f;background:transparent;-webkit-app-region:no-drag;';
  var SVG_OPEN = '<svg width="10" height="10" viewBox="0 0 10 10" fill="none" stroke="currentColor">';
  var MINIMIZE_GLYPH = SVG_OPEN + '<line x1="0" y1="5" x2="10" y2="5"/></svg>';
  var MAXIMIZE_GLYPH = SVG_OPEN + '<rect x="0.5" y="0.5" width="9" height="9" fill="none"/></svg>';
  var CLOSE_GLYPH = SVG_OPEN + '<line x1="0" y1="0" x2="10" y2="10"/><line x1="10" y1="0" x2="0" y2="10"/></svg>';

  // The window actions go through the page API object's window part, which acts on this window.
  // Without it (or without its window part) a click does nothing.
  function withWindow(operation) {
    var api = window.__DESKTOP__;
    if (!api) return;
    var current = api.window;
    if (!current) return;
    operation(current);
  }

  function makeButton(glyph, isClose, action) {
    var button = document.createElement('div');
    button.setAttribute('style', BUTTON_STYLE);
    button.innerHTML = glyph;
    button.addEventListener('mouseenter', function () {
      if (isClose) {
        button.style.background = '#e81123';
        button.style.color = '#fff';
      } else {
        button.style.background = 'rgba(0,0,0,0.08)';
      }
    });
    button.addEventListener('mouseleave', function () {
      button.style.background = 'transparent';
      button.style.color = '#3f3f3f';
    });
    button.addEventListener('click', action);
    return button;
  }

  function init() {
    var strip = document.createElement('div');
    strip.setAttribute('data-desktop-drag-region', '');
    strip.setAttribute('style', STRIP_STYLE);
    document.body.appendChild(strip);

    var bar = document.createElement('div');
    bar.setAttribute('style', BAR_STYLE);
    bar.appendChild(makeButton(MINIMIZE_GLYPH, false, function () {
      withWindow(function (w) { w.minimize(); });
    }));
    bar.appendChild(makeButton(MAXIMIZE_GLYPH, false, function () {
      withWindow(function (w) { w.toggleMaximize(); });
    }));
    bar.appendChild(makeButton(CLOSE_GLYPH, true, function () {
      withWindow(function (w) { w.close(); });
    }));
    document.body.appendChild(bar);
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', init);
  } else {
    init();
  }
})();
)JS";

}  // namespace velvaro
