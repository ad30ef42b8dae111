-- The server's journal of changes: every change of every table the program's
-- login writes is journalled here, whichever client made it, once, with the row
-- before and after, under the user the server knows for the statement
-- (row_writer, 75_rights.sql: a row that finds nobody is refused). The triggers
-- are made for every such table at the end of the schema (95_journal.sql), so
-- that a new table cannot be left out. The location is the table's name, or
-- the one given where the program itself journals under that name, so that no
-- entry of a client's reads as the server's. The audit-trail export selects
-- the rows under 'ph_person', 'payments' and 'accommodation'.

create function audit_row_change() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
    description text;
begin
    if tg_op = 'INSERT' then
        description := 'Добавлено: ' || audit_text(new);
    elsif tg_op = 'UPDATE' then
        description := 'Изменено: ' || audit_text(old) || ' -> ' || audit_text(new);
    else
        description := 'Удалено: ' || audit_text(old);
    end if;
    insert into audit (date, who, wher, what)
    values (now(), row_writer(), coalesce(tg_argv[0], tg_table_name), description);
    return null;
end;
$$;

-- A stay's own statement stores its sum, so its journal row carries it. The
-- rate's terms are held until the stay is stored: a change of the rate or its
-- formula made meanwhile waits, and then re-prices this stay with the others
-- (rate_stays_follow, 77_money.sql); one made before is read as committed.
create function accommodation_price() returns trigger
language plpgsql as $$
begin
    perform from public.rate_terms t where t.rate = new.rate for share;
    new.summ := public.calc_accommodation_summ(new);
    return new;
end;
$$;

create trigger accommodation_price
    before insert or update of whom, room, dat_in, dat_out, rate on accommodation
    for each row execute function accommodation_price();
-- Only the server's actions write stays (77_money.sql): a stay's own write and
-- the re-pricing of a rate's or formula's stays store the sum its rate and
-- formula give.

-- The persons list's figures follow every change of stays and payments (both
-- have their person in whom); a re-pricing that leaves a sum as it was changes none.
-- The rows changed are the new ones not among the old and the old ones not
-- among the new: set differences, never a join of the two, whose plan, kept
-- from a session's first small change, would take a later re-pricing of
-- thousands of stays row by row against row.
create function person_figures_follow() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        perform refresh_person_figures(array(select distinct n.whom from new_rows n));
    elsif tg_op = 'DELETE' then
        perform refresh_person_figures(array(select distinct o.whom from old_rows o));
    elsif tg_table_name = 'accommodation' then
        -- A re-pricing rewrites every stay of a rate or formula: only what the
        -- figures are made of is compared, at half the cost of whole rows.
        perform refresh_person_figures(array(
            select c.whom
            from ((select n.id, n.whom, n.room, n.dat_in, n.dat_out, n.summ from new_rows n
                   except all
                   select o.id, o.whom, o.room, o.dat_in, o.dat_out, o.summ from old_rows o)
                  union all
                  (select o.id, o.whom, o.room, o.dat_in, o.dat_out, o.summ from old_rows o
                   except all
                   select n.id, n.whom, n.room, n.dat_in, n.dat_out, n.summ from new_rows n)) c
            group by c.whom));
    else
        perform refresh_person_figures(array(
            select c.whom
            from ((select * from new_rows except all select * from old_rows)
                  union all
                  (select * from old_rows except all select * from new_rows)) c
            group by c.whom));
    end if;
    return null;
end;
$$;

create trigger accommodation_figures_insert
    after insert on accommodation referencing new table as new_rows
    for each statement execute function person_figures_follow();
create trigger accommodation_figures_update
    after update on accommodation referencing old table as old_rows new table as new_rows
    for each statement execute function person_figures_follow();
create trigger accommodation_figures_delete
    after delete on accommodation referencing old table as old_rows
    for each statement execute function person_figures_follow();
create trigger payments_figures_insert
    after insert on payments referencing new table as new_rows
    for each statement execute function person_figures_follow();
create trigger payments_figures_update
    after update on payments referencing old table as old_rows new table as new_rows
    for each statement execute function person_figures_follow();
create trigger payments_figures_delete
    after delete on payments referencing old table as old_rows
    for each statement execute function person_figures_follow();

-- Every person gets a figures row with the person, so the persons list
-- reads one row of figures per person.
create function person_figures_create() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    insert into person_figures (person)
    select n.id from new_rows n order by 1
    on conflict (person) do nothing;
    return null;
end;
$$;

create trigger ph_person_figures_insert
    after insert on ph_person referencing new table as new_rows
    for each statement execute function person_figures_create();

-- The stream and region kept in the figures follow the study and work rows
-- (both keyed by their person in id) ...
create function person_links_follow() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    if tg_op = 'INSERT' then
        perform refresh_person_links(array(select distinct n.id from new_rows n));
    elsif tg_op = 'DELETE' then
        perform refresh_person_links(array(select distinct o.id from old_rows o));
    else
        perform refresh_person_links(array(
            select w.id
            from new_rows n join old_rows o on o.id = n.id
            cross join lateral (values (n.id), (o.id)) w(id)
            where n is distinct from o
            group by w.id));
    end if;
    return null;
end;
$$;

create trigger ph_person_learn_links_insert
    after insert on ph_person_learn referencing new table as new_rows
    for each statement execute function person_links_follow();
create trigger ph_person_learn_links_update
    after update on ph_person_learn referencing old table as old_rows new table as new_rows
    for each statement execute function person_links_follow();
create trigger ph_person_learn_links_delete
    after delete on ph_person_learn referencing old table as old_rows
    for each statement execute function person_links_follow();
create trigger ph_person_work_links_insert
    after insert on ph_person_work referencing new table as new_rows
    for each statement execute function person_links_follow();
create trigger ph_person_work_links_update
    after update on ph_person_work referencing old table as old_rows new table as new_rows
    for each statement execute function person_links_follow();
create trigger ph_person_work_links_delete
    after delete on ph_person_work referencing old table as old_rows
    for each statement execute function person_links_follow();

-- ... and an organisation's region reaches everyone working there (a column
-- list cannot go with transition tables, so every update of orgs comes here).
create function person_links_follow_orgs() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform refresh_person_links(array(
        select w.id from ph_person_work w
        where w.work in (select n.id from new_rows n join old_rows o on o.id = n.id
                         where n.region is distinct from o.region)));
    return null;
end;
$$;

create trigger orgs_links_update
    after update on orgs referencing old table as old_rows new table as new_rows
    for each statement execute function person_links_follow_orgs();

create trigger checkout_terms_follow
    after insert or update or delete or truncate on checkout_formulas_periods
    for each statement execute function refresh_checkout_terms();

-- A rate's costs and formula reach its row of rate_terms (a deleted rate's row
-- goes with it).
create function rate_terms_follow() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
    perform refresh_rate_terms(array[new.id]);
    return null;
end;
$$;

create trigger rate_terms_follow
    after insert or update of id, cost, cost_hour, formula on rates
    for each row execute function rate_terms_follow();

-- Users, their rights and their legal units are journalled by the server too:
-- a user made, changed or removed, a right changed, a legal unit bound or
-- unbound, under the session's user. A user's change is journalled by
-- update_user (55_sessions.sql), the one writer of a user's row, in one entry
-- that says whether the password changed.
create trigger users_audit
    after insert or delete on users
    for each row execute function audit_row_change();

create trigger permissions_audit
    after update on permissions
    for each row when ((old.rd, old.wr) is distinct from (new.rd, new.wr))
    execute function audit_row_change();

create trigger user_org_mappings_audit
    after insert or delete on user_org_mappings
    for each row execute function audit_row_change();

create trigger user_org_mappings_audit_update
    after update on user_org_mappings
    for each row when (old.* is distinct from new.*) execute function audit_row_change();

-- The receipt numbering dialog's change of the counter is made as its
-- transaction commits (set_receipt_number_start, 50_functions.sql), and
-- journalled under the user of the statement that asked for it (asker), not
-- whoever the session's user is at the commit.
alter table receipt_number_starts add column asker integer;
create constraint trigger receipt_number_starts_applied
    after insert on receipt_number_starts deferrable initially deferred
    for each row execute function receipt_number_start_applied();
