#include "pwa/server/shell/shell_resources.h"
#include "pwa/style_classes.h"

namespace pwa::server {

std::string shell_style_sheet(const Shell& shell) {
  return R"css(/* The shell's own sheet: the loading layer and the default menu button. */
.pwa-loader {
  position: fixed;
  top: 0;
  left: 0;
  width: 100%;
  height: 100%;
  z-index: 1000;
  display: flex;
  flex-direction: column;
  align-items: center;
  justify-content: center;
  overflow: hidden;
  background-color: )css" +
         shell.background_color + R"css(;
  color: #f0e6ff;
  font-family: "Courier New", Courier, monospace;
  font-size: 14px;
}

.pwa-loader-icon {
  width: 64px;
  height: 64px;
  margin-bottom: 12px;
}

.pwa-loader-label {
  margin: 0;
  max-width: 80%;
  text-align: center;
}

.pwa-spin {
  animation: pwa-spin 1.2s linear infinite;
}

@keyframes pwa-spin {
  from { transform: rotate(0deg); }
  to { transform: rotate(360deg); }
}

/* Without scripts nothing would ever take the layer away: the page the server drew shows. */
@media (scripting: none) {
  .pwa-loader {
    display: none;
  }
}

.)css" + std::string(menu_button_class) +
         R"css( {
  font-size: 24px;
  padding: 12px 18px;
  color: currentColor;
}

.)css" + std::string(menu_button_class) +
         R"css(:hover {
  color: dodgerblue;
  cursor: pointer;
}
)css";
}

}  // namespace pwa::server
