#include "tools/update_service_simulator/PackageRoutes.h"

#include <fstream>
#include <sstream>

namespace orv::sim {

void addPackageRoutes(httplib::Server& server, const std::string& packageDir) {
    server.Get(R"(/packages/([A-Za-z0-9._-]+))",
               [packageDir](const httplib::Request& request, httplib::Response& response) {
                   std::ifstream file(packageDir + "/" + request.matches[1].str(), std::ios::binary);
                   if (!file) {
                       response.status = 404;
                       return;
                   }
                   std::ostringstream body;
                   body << file.rdbuf();
                   response.set_content(body.str(), "application/octet-stream");
               });
}

}  // namespace orv::sim
