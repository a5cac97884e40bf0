#pragma once
// The resources of the stand-in server. Each group registers its routes on the server; a new
// group of resources is one more function here and one more call in RegisterStandInRoutes.
//
//   AServer.AddRoute("GET", "/farms/{id}", [](TStandInRequest &ARequest, TStandInServer &AServer) {
//       const QJsonObject farm = AServer.Store().Find("farms", "ID", ARequest.Params["id"]);
//       return farm.isEmpty() ? TStandInResponse::NotFound(ARequest.Path) : TStandInResponse::Json(farm);
//   });

#include <QJsonObject>
#include <QString>

class TStandInServer;
struct TStandInRequest;

void RegisterStandInRoutes(TStandInServer &AServer);

// POST /login, GET /group, GET /version, GET /company/editform.
void RegisterStandInShellRoutes(TStandInServer &AServer);
// The job starters that report on a push channel, and POST /worker/terminate.
void RegisterStandInJobRoutes(TStandInServer &AServer);
// The resources several screens share: farm list, sampler list, sessions, animals, companies.
void RegisterStandInSharedRoutes(TStandInServer &AServer);
// The recording-session dialog, the batch entry and the rack numbers (uStandInSessionRoutes.cpp).
void RegisterStandInSessionRoutes(TStandInServer &AServer);
// The planning of visits and the printing of result reports (uStandInPlanningRoutes.cpp).
void RegisterStandInPlanningRoutes(TStandInServer &AServer);
// Users and groups: /users, /user, /groups, /groups/names, /groups/codes, /group (POST, DELETE).
void RegisterStandInUserRoutes(TStandInServer &AServer);
// The farm overview: overview form, session progress, account mail, file uploads, EMM reload,
// rack positions, and the farm jobs whose end changes the world.
void RegisterStandInFarmRoutes(TStandInServer &AServer);
// The farm, animal and sampler dialogs: edit forms, settings, samplers, external data, base upload.
void RegisterStandInFarmDialogRoutes(TStandInServer &AServer);
// The administration screens: /settings, /conceptionservices, the completion and ICAR frequency
// overviews and POST /company/editform.
void RegisterStandInSettingsRoutes(TStandInServer &AServer);
// The farm overview's animal and session pages (uStandInFarmPagesRoutes.cpp).
void RegisterStandInFarmPagesRoutes(TStandInServer &AServer);
// /__control: faults, log, push, users, data and jobs for tests and the demo.
void RegisterStandInControlRoutes(TStandInServer &AServer);

// A member or query value whose name matches without regard to case ("WSCallBackID" in job
// bodies, "WSCallbackID" in the query of others).
QString StandInChannelOf(const TStandInRequest &ARequest);
