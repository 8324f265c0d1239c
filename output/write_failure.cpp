/*
 * Passes the failure to the display's report. It then writes the file's name and the reason in
 * colours 15 on 12, between rows in the normal colours, and shows the cursor only while waiting
 * for ENTER.
 */
#include "output/write_failure.hpp"

#include "display/text_window.hpp"

namespace torve {

void show_write_failure(Display& d, const std::string& path, const std::string& reason) {
  d.report("cannot write " + path + ": " + reason);
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.write(" \n");
  d.WBKCOL(12);
  d.WTXCOL(15);
  d.write(" ***** Cannot write file: " + path + " \n");
  d.write(" ***** " + reason + ": nothing was saved; an earlier file of this name is unchanged \n");
  d.WBKCOL(7);
  d.WTXCOL(0);
  d.write("\n Press ENTER to continue  ");
  d.WCURSOR(1);
  wait_for_enter(d);
  d.WCURSOR(0);
  d.write("\n");
}

}  // namespace torve
